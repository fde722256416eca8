// BRadioButton: one of a group of choices; the group is the radio buttons
// that share a parent view.
//
// Turning a radio button on (by a click, Space or Enter while focused, or
// SetValue) turns its sibling radio buttons off, so at most one of a group
// is on. A click on the button that is already on invokes it again.
#pragma once

#include <Control.h>

class BRadioButton : public BControl {
public:
    // Takes the message.
    BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    explicit BRadioButton(BMessage* archive);
    ~BRadioButton() override;

    static BArchivable* Instantiate(BMessage* archive);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    // B_CONTROL_ON turns the sibling radio buttons off.
    void SetValue(int32 value) override;

    void GetPreferredSize(float* width, float* height) override;

private:
    BRect DotFrame() const;

    bool fPressed; // the pointer is over the button during a press
};
