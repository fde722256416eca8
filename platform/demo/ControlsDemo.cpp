// A window with the standard controls: a menu bar, tabs, buttons, check and
// radio boxes, a text field, a slider, a status bar, a pop-up field, an
// outline list in a scroll view, an alert and the file panel.
//
// corvane-controls-demo [--snapshot out.png]: with --snapshot the demo saves
// what its window shows as a PNG and quits (a check that needs no person).

#include <Alert.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <FilePanel.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <OutlineListView.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <ScrollView.h>
#include <Slider.h>
#include <StatusBar.h>
#include <StringItem.h>
#include <StringView.h>
#include <Tab.h>
#include <TabView.h>
#include <TextControl.h>
#include <Window.h>

#include "DemoSnapshot.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Application signatures are MIME strings of the application/x-vnd. form, and DemoApplication
// passes this one to BApplication.
constexpr const char* kSignature = "application/x-vnd.corvane-controls-demo";

// These codes go into BMessage::what, a uint32, hence the enum's fixed type. The Open… menu item
// and button carry the same code, and so do the two About… ones, so one case in
// DemoWindow::MessageReceived serves both ways of giving a command.
enum : uint32 {
    kMsgAbout = 'abou',
    kMsgOpen = 'open',
    kMsgStep = 'step',
    kMsgSlider = 'slid',
};

// The first page: one of each control, in a box.
BView* make_controls_page(BRect frame) {
    // BTabView takes a tab's label from the name of its view, so this string is what the user
    // reads on the tab.
    auto* page = new BView(frame, "Controls", B_FOLLOW_ALL, B_WILL_DRAW);
    page->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    // Children of the box are placed relative to its top left corner, not the page's: the text
    // field at (10, 100) lands at (20, 110) on the page.
    auto* box = new BBox(BRect(10, 10, 300, 250), "box");
    box->SetLabel("Settings");
    page->AddChild(box);
    // A control with a NULL message still changes its own state when used, but notifies nobody.
    box->AddChild(new BCheckBox(BRect(10, 20, 200, 40), "thumbs", "Show thumbnails", NULL));
    // Radio buttons exclude each other among siblings, so both must go into the same parent view
    // for one to switch the other off.
    box->AddChild(new BRadioButton(BRect(10, 45, 200, 65), "list", "List", NULL));
    box->AddChild(new BRadioButton(BRect(10, 70, 200, 90), "outline", "Outline", NULL));
    box->AddChild(new BTextControl(BRect(10, 100, 270, 120), "name", "Name:", "Corvane", NULL));

    auto* sizes = new BPopUpMenu("sizes");
    for (const char* size : {"16 pixels", "32 pixels", "64 pixels"})
        sizes->AddItem(new BMenuItem(size, NULL));
    // Indexes start at 0, so this marks "32 pixels". A BPopUpMenu shows its marked item as the
    // field's current value.
    sizes->ItemAt(1)->SetMarked(true);
    box->AddChild(new BMenuField(BRect(10, 130, 270, 150), "size", "Icon size:", sizes));

    auto* slider = new BSlider(BRect(10, 160, 270, 228), "zoom", "Zoom", new BMessage(kMsgSlider),
                               0, 100, B_TRIANGLE_THUMB);
    slider->SetHashMarks(B_HASH_MARKS_BOTTOM);
    slider->SetLimitLabels("Small", "Large");
    box->AddChild(slider);

    auto* status = new BStatusBar(BRect(10, 260, 300, 300), "progress", "Copying", "files");
    status->SetMaxValue(100);
    // Update adds to the current value rather than setting it: from 0 it goes to 40 of 100, so the
    // bar is two fifths full. The two strings are the text and trailing text beside it.
    status->Update(40, "photo.jpg", "4 of 10");
    page->AddChild(status);

    // No target is set on the buttons, so once attached they send their messages to their window,
    // where DemoWindow::MessageReceived handles them.
    page->AddChild(
        new BButton(BRect(320, 20, 440, 44), "about", "About…", new BMessage(kMsgAbout)));
    page->AddChild(new BButton(BRect(320, 54, 440, 78), "open", "Open…", new BMessage(kMsgOpen)));
    page->AddChild(
        new BStringView(BRect(320, 90, 560, 110), "hint", "Tab moves between the controls."));
    return page;
}

// The second page: an outline list of folders (its items are the caller's).
BView* make_list_page(BRect frame, BOutlineListView** listOut) {
    auto* page = new BView(frame, "Folders", B_FOLLOW_ALL, B_WILL_DRAW);
    page->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    // The right edge stops short by the scroll bar's width, because the BScrollView below wraps
    // itself around the list's frame and puts the bar outside it.
    auto* list = new BOutlineListView(
        BRect(10, 10, frame.Width() - 10 - B_V_SCROLL_BAR_WIDTH, frame.Height() - 10), "folders",
        B_MULTIPLE_SELECTION_LIST, B_FOLLOW_ALL);
    for (const char* top : {"Documents", "Music", "Pictures"}) {
        auto* folder = new BStringItem(top);
        list->AddItem(folder);
        for (int i = 1; i <= 3; ++i) {
            char name[64];
            std::snprintf(name, sizeof(name), "%s %d", top, i);
            // The folder must already be in the list, since AddUnder looks it up to place the new
            // item one outline level below it.
            list->AddUnder(new BStringItem(name, 1), folder);
        }
    }
    page->AddChild(new BScrollView("scroll", list, B_FOLLOW_ALL, 0, false, true));
    *listOut = list;
    return page;
}

// The constructor builds the whole view tree, menu bar first and then the tabs. Menu items and
// buttons post to this window, which answers in MessageReceived. BWindow deletes the attached
// views, while the list items are left to the destructor here.
class DemoWindow : public BWindow {
public:
    DemoWindow()
        : BWindow(BRect(120, 120, 719, 519), "Controls demo", B_TITLED_WINDOW,
                  B_QUIT_ON_WINDOW_CLOSE) {
        BRect bounds = Bounds();
        auto* bar = new BMenuBar(BRect(0, 0, bounds.right, 19), "bar");
        auto* file = new BMenu("File");
        file->AddItem(new BMenuItem("Open…", new BMessage(kMsgOpen), 'O'));
        file->AddItem(new BMenuItem("About…", new BMessage(kMsgAbout)));
        file->AddSeparatorItem();
        file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
        bar->AddItem(file);
        AddChild(bar);

        // The area is computed after AddChild because a menu bar may resize itself to its items
        // once attached, making the 19 above only a starting height. Rectangles include their last
        // pixel, hence the + 1.
        BRect area(0, bar->Frame().bottom + 1, bounds.right, bounds.bottom);
        auto* background = new BView(area, "background", B_FOLLOW_ALL, B_WILL_DRAW);
        background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        AddChild(background);
        auto* tabs = new BTabView(background->Bounds().InsetByCopy(6, 6), "tabs");
        background->AddChild(tabs);
        // Both pages are built to the container's size up front, so their B_FOLLOW_ALL resizing
        // starts from the right dimensions.
        BRect page = tabs->ContainerView()->Bounds();
        tabs->AddTab(make_controls_page(page));
        tabs->AddTab(make_list_page(page, &fList));
    }

    ~DemoWindow() override {
        // A list does not own its items: take them out, then delete them.
        std::vector<BListItem*> items;
        // The full list also counts items hidden under collapsed folders, which CountItems would
        // skip and so leak. The views still exist here, since BWindow's destructor runs after this
        // body.
        for (int32 i = 0; i < fList->FullListCountItems(); ++i)
            items.push_back(fList->FullListItemAt(i));
        fList->MakeEmpty();
        for (BListItem* item : items)
            delete item;
    }

    void MessageReceived(BMessage* message) override {
        switch (message->what) {
        case kMsgAbout:
            (new BAlert("About", "Corvane's standard controls, drawn by its own platform layer.",
                        "OK"))
                ->Go(NULL);
            break;
        case kMsgOpen:
            // The panel is made on first use and then kept, so later requests show the same one
            // again.
            if (!fPanel)
                fPanel = std::make_unique<BFilePanel>(B_OPEN_PANEL);
            fPanel->Show();
            break;
        default:
            BWindow::MessageReceived(message);
        }
    }

private:
    std::unique_ptr<BFilePanel> fPanel;
    BOutlineListView* fList = NULL; // a view of the window
};

// Each hook passes through to fSnapshot, which does nothing unless the run was given a snapshot
// path.
class DemoApplication : public BApplication {
public:
    DemoApplication() : BApplication(kSignature) {}

    // BApplication delivers the arguments before ReadyToRun, so the snapshot path is known by the
    // time it is needed.
    void ArgvReceived(int32 argc, char** argv) override { fSnapshot.ArgvReceived(argc, argv); }

    void ReadyToRun() override {
        BWindow* window = new DemoWindow; // it quits the application when it goes
        window->Show();
        // This comes after Show, so the snapshot's delay is counted from a window that is already
        // on its way to the screen.
        fSnapshot.ReadyToRun(this, window);
    }

    void MessageReceived(BMessage* message) override {
        // The snapshot helper sees each message first, and whatever it declines goes on to the
        // base class.
        if (!fSnapshot.MessageReceived(message))
            BApplication::MessageReceived(message);
    }

private:
    DemoSnapshot fSnapshot{"corvane-controls-demo"};
};

} // namespace

int main() {
    DemoApplication application;
    if (application.InitCheck() != B_OK) {
        std::fprintf(stderr, "corvane-controls-demo: cannot start the application\n");
        return 1;
    }
    // Run blocks in the message loop until the application quits.
    application.Run();
    return 0;
}
