// KActionWindow: the bare frame of a progress window, a packer
// "background" holding a view "main" in a scroll view over the whole window.
// Nothing opens it yet; it deletes itself when it quits.
#pragma once

#include <Window.h>

class KActionWindow : public BWindow {
public:
    KActionWindow();
};
