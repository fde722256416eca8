// KAppWindow: the base of every window of the program, whose whole content
// is one side-packing container with a menu bar packed at its top.
//
// The window is built in its constructor; once its thread runs it handles
// K_READY_TO_PREPARE (posted when the main pack view is first attached),
// calls ReadyToPrepare() and then takes its minimum size from the packed
// layout. KApp::AddWindow counts it and gives its file menu a "Quit" item.
#pragma once

#include <Point.h>
#include <Window.h>

class BMenu;
class BMenuBar;
class BView;
class KAppMainView;

// Posted by the main pack view to its window on its first attachment.
constexpr uint32 K_READY_TO_PREPARE = 'kR2P';

class KAppWindow : public BWindow {
public:
    KAppWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
               uint32 workspaces = B_CURRENT_WORKSPACE);
    KAppWindow(BRect frame, const char* title, window_type type, uint32 flags,
               uint32 workspaces = B_CURRENT_WORKSPACE);
    // A document window with asynchronous controls on the current workspace.
    KAppWindow(BRect frame, const char* title);
    ~KAppWindow() override;

    void MessageReceived(BMessage* message) override;

    // Hook, run once with the window's updates disabled when
    // K_READY_TO_PREPARE arrives; does nothing here.
    virtual void ReadyToPrepare();
    // Builds the main pack view and the menu bar; a second call does nothing.
    virtual void Init();

    // Packs into the main pack view (placed at once: it is attached).
    void PackChild(BView* view, uint32 side, uint32 align, uint32 expand,
                   BPoint pad = BPoint(0, 0));

    // The menus are adopted by the menu bar.
    void AddFileMenu(BMenu* menu);
    // The first menu added to an empty menu bar also becomes the file menu.
    void AddMenu(BMenu* menu);
    // Adds the menu under the program's mini icon (2 points smaller font);
    // as a plain submenu when the application's file cannot be found.
    bool AddApplicationMenu(BMenu* menu);

    // Borrowed: owned by the window's view tree (the menus by the menu bar).
    KAppMainView* MainPackView() const { return fMainView; }
    BMenu* FileMenu() const { return fFileMenu; }
    BMenuBar* MainMenuBar() const { return fMenuBar; }

    // KApp::k_app->AddWindow(this); false, showing nothing, without a KApp.
    bool AddToApp();

private:
    void Prepare();

    BMenuBar* fMenuBar;      // child of the main view
    BMenu* fFileMenu;        // owned by the menu bar, or NULL
    KAppMainView* fMainView; // the window's only direct child
};
