// KCorvanePrefs: the browser's settings (first window frame, pane shown in
// new windows, the info pane's archive and the view settings saved from the
// list pane), kept in the file "corvane_settings" of the settings folder.
//
// Windows read and write the settings from their own threads, so every
// reader and writer takes the object's lock; values go in and out as copies,
// never as pointers into the object. Values read from the file are checked:
// a view mode out of range takes the default, a frame is clamped to the
// screen. The one object is reached through `main_prefs`, made (and loaded)
// on first use and never deleted, so no window can outlive it.
#pragma once

#include <Message.h>
#include <Rect.h>

#include <mutex>

#include "StandardPrefs.h"

class KCorvanePrefs : public StandardPrefs {
public:
    // Panes a new window can show: 0 the list pane, 1 the folder-tree pane.
    static constexpr int32 kViewModeCount = 2;

    static BRect DefaultWindowFrame() { return BRect(100, 100, 600, 400); }

    // Defaults, then the file (whose result is not looked at here).
    KCorvanePrefs();
    ~KCorvanePrefs() override;

    // Under the lock: defaults, then the file. B_OK for a usable file even
    // when keys are missing; otherwise an error with the defaults in place.
    status_t Load();
    // Under the lock: writes the five settings; StandardPrefs::Save's result.
    status_t Save();
    // Reads the file again into this same object (for a new run of the
    // browser in this process): pointers to the object stay valid.
    status_t Reload();

    BRect WindowFrame() const;
    // An invalid or non-finite frame takes the default; any other frame is
    // clamped to the screen.
    void SetWindowFrame(BRect frame);
    int32 ViewMode() const;
    // A mode out of range takes the default, 0.
    void SetViewMode(int32 mode);
    int32 InfoOrientation() const;
    void SetInfoOrientation(int32 orientation);

    // A copy of the saved view settings: string "name" [i], message
    // "setting" [i].
    BMessage ListViewSettings() const;
    // Appends one saved view setting; names are not checked, so saving twice
    // for one folder keeps both. A NULL setting adds an empty one.
    void AddListViewSetting(const char* name, const BMessage* setting);

    BMessage InfoSettings() const;
    void SetInfoSettings(const BMessage& settings);

    // The frame clamped into `screen`: shrunk to fit, then moved inside. An
    // invalid, non-finite or empty frame, or an invalid screen, gives the
    // default frame (clamped as well when the screen is valid).
    static BRect ClampFrame(BRect frame, BRect screen);
    // The screen the frames are clamped to; the main screen unless a test
    // set another (an invalid rect goes back to the main screen).
    static void SetScreenFrameForTesting(BRect screen);

protected:
    // The hooks run under the lock, from Load and Save.
    void DefaultPrefs() override;
    status_t AfterLoading() override;
    void BeforeSaving() override;

private:
    static BRect ScreenFrame();

    mutable std::mutex fLock;
    BRect fWindowFrame;
    int32 fViewMode;
    int32 fInfoOrientation;
    BMessage fListViewSettings;
    BMessage fInfoSettings;
};

// Construct-on-first-use access to the one settings object, safe from any
// thread and any static initialiser.
struct KCorvanePrefsAccess {
    KCorvanePrefs* operator->() const { return Get(); }
    operator KCorvanePrefs*() const { return Get(); }
    static KCorvanePrefs* Get();
};

inline constexpr KCorvanePrefsAccess main_prefs{};
