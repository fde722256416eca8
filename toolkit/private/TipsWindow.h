// KTipsWindow: the small pale yellow window a tool tip shows in.
//
// It is sized to its one line of text and floats over the subset of the
// window the tip belongs to; it never takes the focus or the front.
#pragma once

#include <Window.h>

class BTextView;

class KTipsWindow : public BWindow {
public:
    // where: the pointer in screen coordinates. The window is shown at once.
    KTipsWindow(BWindow* ownerWindow, BPoint where, const char* text);

    void Quit() override;

    // The text view (owned by the window).
    BTextView* TextView() const { return fTextView; }

private:
    BTextView* fTextView;
};
