/*
 * A small window that sizes itself to one line of text, floats over its owner window and shows
 * itself from the constructor.
 */
#include "TipsWindow.h"

#include <TextView.h>
#include <View.h>

namespace {

constexpr float kInset = 3;
constexpr rgb_color kTipsColor = {255, 255, 150, 255};

} // namespace

// The frame starts 20 left of and 20 below the pointer: for (200, 100) it begins at (180, 120),
// clear of the pointer.
KTipsWindow::KTipsWindow(BWindow* ownerWindow, BPoint where, const char* text)
    : BWindow(BRect(where.x - 20, where.y + 20, where.x + 50, where.y + 40), "",
              // A shown window takes the focus here unless it avoids it.
              B_BORDERED_WINDOW_LOOK, B_FLOATING_SUBSET_WINDOW_FEEL, B_AVOID_FRONT | B_AVOID_FOCUS,
              B_CURRENT_WORKSPACE),
      fTextView(nullptr) {
    if (text == nullptr)
        text = "";
    BRect bounds = Bounds();
    BRect textRect = bounds;
    textRect.InsetBy(kInset, kInset);
    fTextView = new BTextView(bounds, "tips", textRect, B_FOLLOW_ALL, B_WILL_DRAW);
    fTextView->SetAlignment(B_ALIGN_LEFT);
    fTextView->SetViewColor(kTipsColor);
    fTextView->MakeResizable(true);
    fTextView->MakeEditable(false);
    fTextView->MakeSelectable(false);
    AddChild(fTextView);

    font_height height;
    fTextView->GetFontHeight(&height);
    // Text 100 wide with an ascent of 10 and a descent of 3 gives 106 by 19. The text view follows
    // all sides and takes on the new size.
    ResizeTo(fTextView->StringWidth(text) + 2 * kInset,
             height.ascent + height.descent + 2 * kInset);
    fTextView->SetText(text);
    if (ownerWindow != nullptr)
        AddToSubset(ownerWindow);
    // Show starts the window's own thread, so the setup has to be complete by now.
    Show();
}

void KTipsWindow::Quit() {
    BWindow::Quit();
}
