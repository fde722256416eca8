// Scripting of the display server for tests: pointer, buttons, keys and
// reading back what windows show.
//
// Scripted input goes through the same routing as input from a real screen
// (grab, transit, clicks, drag sessions), queued to the server's thread, so a
// test sees exactly what a user's input would cause. The calls work with the
// headless backend; with SDL they inject events the same way.
#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include <InterfaceDefs.h>

#include <vector>

class BBitmap;
class BLooper;
struct entry_ref;

namespace BPrivate::headless {

void MoveMouse(BPoint screenWhere);
void PressButtons(uint32 buttons);
void ReleaseButtons(uint32 buttons);
// Moves there, then presses and releases buttons `clicks` times in a row.
void Click(BPoint screenWhere, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1);
void SetModifiers(uint32 modifiers);
// key is a platform key code; bytes the UTF-8 of the character (or NULL for
// a key without one, which posts B_UNMAPPED_KEY_DOWN).
void PressKey(int32 key, const char* bytes, uint32 modifiers);
void ReleaseKey(int32 key, const char* bytes, uint32 modifiers);
// Presses and releases a key for each character of the UTF-8 text.
void TypeText(const char* text);
void Wheel(float dx, float dy);
// Files dropped from another program at screenWhere.
void DropFiles(BPoint screenWhere, const std::vector<entry_ref>& refs);

// The window's last presented content (window: a BWindow, or its id).
status_t ReadWindowPixels(const BLooper* window, BBitmap* into);
status_t ReadWindowPixels(int32 windowId, BBitmap* into);
status_t SaveWindowPNG(const BLooper* window, const char* path);
status_t SaveWindowPNG(int32 windowId, const char* path);
// What our windows show, composed.
status_t ReadScreenPixels(BBitmap* into);

// Waits until every event posted so far has been handled by its window and
// every window has presented its updates; B_TIMED_OUT otherwise.
status_t WaitForIdle(bigtime_t timeout = 5000000);

} // namespace BPrivate::headless
