// BCheckBox: a labelled box that a click, or Space while focused, turns on
// and off.
//
// The value flips when the button goes up over the control, and the
// message (with the new "be:value") goes out then; a press that leaves the
// control before the button goes up changes nothing.
#pragma once

#include <Control.h>

class BCheckBox : public BControl {
public:
    // Takes the message.
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    explicit BCheckBox(BMessage* archive);
    ~BCheckBox() override;

    static BArchivable* Instantiate(BMessage* archive);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

    void GetPreferredSize(float* width, float* height) override;

private:
    // The box, in view coordinates: a square at the left, centred on the label.
    BRect BoxFrame() const;

    bool fOutside; // the pointer left the control during the press
};
