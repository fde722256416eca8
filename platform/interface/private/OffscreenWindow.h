// The window behind a bitmap that accepts views.
//
// It is a BWindow that draws straight into the bitmap's bits: never shown,
// unknown to the display server, with no looper thread (Lock() works as on
// any looper). Views added to it draw at once, with no update cycle.
#pragma once

class BBitmap;
class BWindow;

namespace BPrivate {

// The bitmap owns the window it gets and deletes it (after locking it) when
// the bitmap goes away; NULL when the bitmap's colour space cannot take views.
BWindow* create_offscreen_window(BBitmap* target);

} // namespace BPrivate
