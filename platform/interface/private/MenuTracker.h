// MenuTracker: the looper that runs one menu session.
//
// Every menu window (and a bar while it tracks) forwards its pointer and key
// input here in screen coordinates, so the session sees one stream of input
// however many menu windows are open. The tracker locks a menu window only to
// change it; window threads never wait for the tracker, so no lock cycle can
// form. The first menu window holds the server's pointer grab, which makes a
// click outside every menu reach the session and close it.
#pragma once

#include <Looper.h>
#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include <vector>

class BMenu;
class BMenuBar;
class BMenuItem;

namespace BPrivate {

enum : uint32 {
    kMsgMenuMouse = '_mMs',
    kMsgMenuKey = '_mKy',
    kMsgMenuDynamic = '_mDy',
    kMsgMenuStop = '_mSt',
    kMsgMenuRefresh = '_mRf', // to a menu: lay out and redraw
    kMsgMenuRelabel = '_mRl', // to a menu: "item" (one of its own) takes "label"
    kMsgMenusEnded = '_mEn',  // to a bar: the session ended
    kMsgBarSelect = '_mBs',   // to a bar: "index" selected
};

// A borderless window showing one open menu.
class MenuWindow : public BWindow {
public:
    MenuWindow(BRect frame, const BMessenger& tracker);
    void DispatchMessage(BMessage* message, BHandler* handler) override;

private:
    BMessenger fTracker;
};

struct MenuSessionOptions {
    bool sticky = false;     // buttons already up: a release does not choose
    bool deliver = true;     // invoke the chosen item
    bool openAnyway = false; // the first release outside keeps the menu open
    bool autoDestruct = false;
    sem_id done = -1;             // released at the end, when >= 0
    BMenuItem** result = nullptr; // the chosen item, written before done
    BMessenger bar;               // the bar that started it, for kMsgMenusEnded
    std::vector<BRect> barItems;  // screen frames of the bar's items
    BRect barFrame;               // screen
};

class MenuTracker : public BLooper {
public:
    // Starts a session over root: a bar (openIndex: the item whose menu opens)
    // or a menu opened at where. Ends any session running before.
    static void Start(BMenu* root, bool isBar, int32 openIndex, BPoint where,
                      MenuSessionOptions options);
    // Posts input to the running session; false when there is none.
    static bool Forward(BMessage* message);
    static bool IsTracking();
    // The running session's open menus (the bar first), for tests.
    static int32 CountOpenMenus();
    static void StopAll();
    // Ends the running session and waits until its menus are closed (never
    // from the tracker's own thread).
    static void StopAndWait();

    void MessageReceived(BMessage* message) override;

private:
    friend class MenuTrackerStarter;
    struct Level {
        BMenu* menu;              // borrowed
        BWindow* window;          // owned through Quit; NULL for the bar
        BRect frame;              // screen
        std::vector<BRect> items; // screen
        bool dynamic = false;     // AddDynamicItem still answers true
        int32 selected = -1;
    };

    MenuTracker(BMenu* root, bool isBar, MenuSessionOptions options);
    bool OpenLevel(BMenu* menu, BPoint where, BRect avoid);
    void CloseLevelsFrom(size_t level);
    void MeasureLevel(Level& level);
    void SelectIn(size_t level, int32 index, bool openSubmenu);
    void HandleMouse(BMessage* message);
    void HandleKey(BMessage* message);
    void StepDynamic();
    void Finish(BMenuItem* chosen);
    void UpdateGrab();
    bool HitTest(BPoint screen, size_t* level, int32* index) const;
    int32 Selected(size_t level) const;

    BMenu* fRoot;
    bool fIsBar;
    MenuSessionOptions fOptions;
    std::vector<Level> fLevels;
    int32 fGrabWindow;
    bool fFinished;
    // Where the pointer was when the session started: a real click wobbles a
    // pixel or two between press and release, which is not a drag.
    BPoint fPressPoint;
    bool fMoved; // the pointer went beyond the drag distance from fPressPoint
    bool fButtonsSeenDown;
};

} // namespace BPrivate
