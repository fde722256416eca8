// KApp: the application base that counts its windows and quits with the
// last one.
//
// A window is counted from AddWindow until its real end, not until it is
// asked to quit: AddWindow gives it a message filter whose destruction (the
// window's handler deletes its filters when the window itself is deleted)
// takes the window off the count, exactly once, whether the window closed
// through Quit(), an accepted quit request or both. A refused quit request
// therefore changes nothing. When the count reaches 0 the first KApp of the
// process is asked to quit. A window that outlives the application that
// counted it is not counted by a later one.
#pragma once

#include <Application.h>
#include <MessageFilter.h>

#include <atomic>

class BWindow;

class KApp : public BApplication {
public:
    // Only the first KApp of the process (while it lives) becomes my_app and
    // KApp::k_app and resets the window count; later ones change nothing.
    explicit KApp(const char* signature);
    ~KApp() override;

    // Shuts the tool-tip service down, then ends the application's loop.
    void Quit() override;

    // Counts the window, gives a KAppWindow with a file menu a "Quit" item
    // (Command-Q, aimed at this application) and shows the window. false,
    // with nothing counted or shown, for NULL or a window that cannot be
    // locked. A window added twice is counted once.
    bool AddWindow(BWindow* window);

    // The hook of the filter AddWindow installs for B_QUIT_REQUESTED: it
    // lets the request through, since the count follows the window's end.
    static filter_result QuitWindowHook(BMessage* message, BHandler** target,
                                        BMessageFilter* filter);

    // The same object as my_app, or NULL.
    static KApp* k_app;
    // Counted windows that still exist.
    static std::atomic<int32> my_app_count_windows;

private:
    friend class KAppWindowCounter;

    // A counted window is gone: takes it off the count and asks my_app to
    // quit when it was the last one.
    static void WindowGone(const BMessenger& application);
};

// The first KApp constructed (while it lives): receives the final quit request.
extern KApp* my_app;
