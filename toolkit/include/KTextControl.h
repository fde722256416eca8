// KTextControl: the platform's labelled text field with a divider given at
// construction, a preferred size that makes room for the label, and hidden
// typing for password fields.
#pragma once

#include <TextControl.h>

class KTextControl : public BTextControl {
public:
    // Takes the message; the control is always B_NAVIGABLE.
    KTextControl(BRect frame, const char* name, const char* label, const char* text, float divider,
                 BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~KTextControl() override;

    // Resizes to the preferred size, first moving the divider right when
    // the label would not fit before it with 10 pixels to spare.
    void ResizeToPreferred() override;

    // Typed characters show as bullets.
    void HideTyping(bool hide);
};
