/*
 * Holds the browser's window frame, view mode, info orientation and two settings messages in
 * memory, and carries them to and from the StandardPrefs store. The public accessors, Load, Save
 * and Reload take fLock, while DefaultPrefs, AfterLoading and BeforeSaving touch the same fields
 * without it. Those three must not call the accessors when run under Load or Save, because
 * std::mutex is not recursive. Frames are fitted to the screen both when read and when set.
 */
#include "CorvanePrefs.h"

#include <Screen.h>

#include <algorithm>
#include <cmath>

namespace {

std::mutex sScreenLock;
// Its width of -1 fails IsUsable, so ScreenFrame asks the real screen until a test sets a frame.
BRect sTestScreen(0, 0, -1, -1);

// An infinite edge could still give a width above 0, hence the separate finite checks; a rectangle
// with left equal to right is refused.
bool IsUsable(BRect rect) {
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
           std::isfinite(rect.bottom) && rect.Width() > 0 && rect.Height() > 0;
}

} // namespace

KCorvanePrefs::KCorvanePrefs()
    : StandardPrefs("corvane_settings"), fWindowFrame(DefaultWindowFrame()), fViewMode(0),
      fInfoOrientation(0) {
    Load();
}

KCorvanePrefs::~KCorvanePrefs() = default;

status_t KCorvanePrefs::Load() {
    std::lock_guard<std::mutex> lock(fLock);
    return StandardPrefs::Load();
}

status_t KCorvanePrefs::Save() {
    std::lock_guard<std::mutex> lock(fLock);
    return StandardPrefs::Save();
}

status_t KCorvanePrefs::Reload() {
    std::lock_guard<std::mutex> lock(fLock);
    // AfterLoading assigns these messages only when their keys are found, so without emptying them
    // the old contents would outlive a file that lacks them.
    fListViewSettings.MakeEmpty();
    fInfoSettings.MakeEmpty();
    return StandardPrefs::Load();
}

void KCorvanePrefs::DefaultPrefs() {
    fWindowFrame = DefaultWindowFrame();
    fViewMode = 0;
    fInfoOrientation = 0;
}

status_t KCorvanePrefs::AfterLoading() {
    BRect frame;
    if (FindRect("window_frame", &frame) == B_OK)
        fWindowFrame = ClampFrame(frame, ScreenFrame());
    int32 value = 0;
    // An out-of-range mode becomes 0 rather than the nearest valid one; the orientation below is
    // taken unchecked.
    if (FindInt32("view_mode", &value) == B_OK)
        fViewMode = value >= 0 && value < kViewModeCount ? value : 0;
    if (FindInt32("info_orientation", &value) == B_OK)
        fInfoOrientation = value;
    BMessage message;
    if (FindMessage("list_view_setting", &message) == B_OK)
        fListViewSettings = message;
    if (FindMessage("get_info_setting", &message) == B_OK)
        fInfoSettings = message;
    // The file was read whole; missing keys keep their defaults.
    return B_OK;
}

void KCorvanePrefs::BeforeSaving() {
    AddRect("window_frame", fWindowFrame);
    AddInt32("view_mode", fViewMode);
    AddInt32("info_orientation", fInfoOrientation);
    AddMessage("list_view_setting", &fListViewSettings);
    AddMessage("get_info_setting", &fInfoSettings);
}

BRect KCorvanePrefs::WindowFrame() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fWindowFrame;
}

void KCorvanePrefs::SetWindowFrame(BRect frame) {
    // Clamped before fLock is taken, so readers of the settings don't wait on the screen query.
    const BRect clamped = ClampFrame(frame, ScreenFrame());
    std::lock_guard<std::mutex> lock(fLock);
    fWindowFrame = clamped;
}

int32 KCorvanePrefs::ViewMode() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fViewMode;
}

void KCorvanePrefs::SetViewMode(int32 mode) {
    std::lock_guard<std::mutex> lock(fLock);
    fViewMode = mode >= 0 && mode < kViewModeCount ? mode : 0;
}

int32 KCorvanePrefs::InfoOrientation() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fInfoOrientation;
}

void KCorvanePrefs::SetInfoOrientation(int32 orientation) {
    std::lock_guard<std::mutex> lock(fLock);
    fInfoOrientation = orientation;
}

BMessage KCorvanePrefs::ListViewSettings() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fListViewSettings;
}

// Appends without replacing an equal name. Both fields are added even for NULL arguments, which
// keeps the nth "name" paired with the nth "setting".
void KCorvanePrefs::AddListViewSetting(const char* name, const BMessage* setting) {
    const BMessage empty;
    std::lock_guard<std::mutex> lock(fLock);
    fListViewSettings.AddString("name", name != NULL ? name : "");
    fListViewSettings.AddMessage("setting", setting != NULL ? setting : &empty);
}

BMessage KCorvanePrefs::InfoSettings() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fInfoSettings;
}

void KCorvanePrefs::SetInfoSettings(const BMessage& settings) {
    std::lock_guard<std::mutex> lock(fLock);
    fInfoSettings = settings;
}

BRect KCorvanePrefs::ClampFrame(BRect frame, BRect screen) {
    if (!IsUsable(frame))
        frame = DefaultWindowFrame();
    if (!IsUsable(screen))
        return frame;
    // Shrinking first keeps each upper bound below from falling under its lower one, which
    // std::clamp requires.
    const float width = std::min(frame.Width(), screen.Width());
    const float height = std::min(frame.Height(), screen.Height());
    // On a screen (0, 0, 1023, 767), a frame (900, 700, 1300, 1000) keeps its 400 by 300 size and
    // moves to (623, 467, 1023, 767).
    const float left = std::clamp(frame.left, screen.left, screen.right - width);
    const float top = std::clamp(frame.top, screen.top, screen.bottom - height);
    return BRect(left, top, left + width, top + height);
}

void KCorvanePrefs::SetScreenFrameForTesting(BRect screen) {
    std::lock_guard<std::mutex> lock(sScreenLock);
    sTestScreen = screen;
}

BRect KCorvanePrefs::ScreenFrame() {
    {
        std::lock_guard<std::mutex> lock(sScreenLock);
        if (IsUsable(sTestScreen))
            return sTestScreen;
    }
    return BScreen().Frame();
}

KCorvanePrefs* KCorvanePrefsAccess::Get() {
    // Made on first use, so the settings folder is looked up once the
    // process has its environment; never deleted, like the windows' loopers
    // that may read it until the process ends.
    static KCorvanePrefs* const prefs = new KCorvanePrefs();
    return prefs;
}
