/*
 * Builds a window around one packing main view with a menu bar at its top, and prepares it when a
 * message asks for it. Init creates both views; K_READY_TO_PREPARE then leads MessageReceived to
 * Prepare, which runs the ReadyToPrepare hook and derives the minimum size from the packed
 * content. KApp::AddWindow puts its quit item into the remembered file menu, so that menu has to
 * be added before AddToApp is called.
 */
#include "AppWindow.h"

#include <cstring>

#include <Application.h>
#include <Bitmap.h>
#include <Font.h>
#include <Menu.h>
#include <MenuBar.h>
#include <Message.h>
#include <NodeInfo.h>

#include "App.h"
#include "AppMainView.h"
#include "BitmapMenuItem.h"
#include "PackInfo.h"

KAppWindow::KAppWindow(BRect frame, const char* title, window_look look, window_feel feel,
                       uint32 flags, uint32 workspaces)
    : BWindow(frame, title, look, feel, flags, workspaces), fMenuBar(NULL), fFileMenu(NULL),
      fMainView(NULL) {
    KAppWindow::Init();
}

KAppWindow::KAppWindow(BRect frame, const char* title, window_type type, uint32 flags,
                       uint32 workspaces)
    : BWindow(frame, title, type, flags, workspaces), fMenuBar(NULL), fFileMenu(NULL),
      fMainView(NULL) {
    KAppWindow::Init();
}

KAppWindow::KAppWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_DOCUMENT_WINDOW, B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE),
      fMenuBar(NULL), fFileMenu(NULL), fMainView(NULL) {
    KAppWindow::Init();
}

KAppWindow::~KAppWindow() = default;

void KAppWindow::Init() {
    // Another call leaves the existing views alone.
    if (fMainView != NULL)
        return;
    fMainView = new KAppMainView(Bounds());
    fMenuBar = new BMenuBar(BRect(0, 0, 100, 40), "menu_bar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                            B_ITEMS_IN_ROW, true);
    fFileMenu = NULL;
    // Queued: the main view is not in the window yet.
    fMainView->PackChild(fMenuBar, K_PACK_TOP, K_PACK_TOP | K_PACK_LEFT, K_FILL_HORIZONTAL);
    // Places the menu bar and posts K_READY_TO_PREPARE.
    AddChild(fMainView);
}

void KAppWindow::MessageReceived(BMessage* message) {
    if (message->what == K_READY_TO_PREPARE) {
        Prepare();
        return;
    }
    BWindow::MessageReceived(message);
}

void KAppWindow::Prepare() {
    // Updates are held back so that whatever the hook packs appears in one go.
    DisableUpdates();
    ReadyToPrepare();
    EnableUpdates();

    float width = 0;
    float height = 0;
    fMainView->GetPreferredSize(&width, &height);
    float minWidth = 0;
    float maxWidth = 0;
    float minHeight = 0;
    float maxHeight = 0;
    GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    // Only the minimums change; the maximums just read are passed back. A preferred size of 200 by
    // 100 gives a minimum of 200 by 120.
    SetSizeLimits(width, maxWidth, height + 20, maxHeight);
}

void KAppWindow::ReadyToPrepare() {}

void KAppWindow::PackChild(BView* view, uint32 side, uint32 align, uint32 expand, BPoint pad) {
    fMainView->PackChild(view, side, align, expand, pad, NULL);
}

void KAppWindow::AddFileMenu(BMenu* menu) {
    if (menu == NULL)
        return;
    fFileMenu = menu;
    fMenuBar->AddItem(menu);
}

void KAppWindow::AddMenu(BMenu* menu) {
    if (menu == NULL)
        return;
    // The first menu put into an empty bar counts as the file menu; later ones leave fFileMenu as
    // it is.
    if (fMenuBar->CountItems() == 0)
        fFileMenu = menu;
    fMenuBar->AddItem(menu);
}

bool KAppWindow::AddApplicationMenu(BMenu* menu) {
    if (menu == NULL)
        return false;
    BFont font;
    menu->GetFont(&font);
    font.SetSize(font.Size() - 2);
    menu->SetFont(&font);

    app_info info;
    // Without the application's info there is no file to take an icon from, so the menu goes in
    // under its own label.
    if (be_app == NULL || be_app->GetAppInfo(&info) != B_OK)
        return fMenuBar->AddItem(menu);

    // Bounds are inclusive: 0 to 15 makes 16 pixels each way, the size of B_MINI_ICON.
    BBitmap* icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
    // Transparent where the file has no icon to give.
    memset(icon->Bits(), B_TRANSPARENT_MAGIC_CMAP8, icon->BitsLength());
    BNodeInfo::GetTrackerIcon(&info.ref, icon, B_MINI_ICON);
    return fMenuBar->AddItem(new KBitmapMenuItem("", icon, menu));
}

bool KAppWindow::AddToApp() {
    if (KApp::k_app == NULL)
        return false;
    return KApp::k_app->AddWindow(this);
}
