// KButton: a bevelled button without a label, working as a push button or as
// a toggle.
//
// A push button holds value 1 only while it is pressed and sends 1; a toggle
// sends the value it had before the click and flips afterwards, so the
// receiver learns the state the user pressed against. A release outside
// the button sends nothing. The bevel is drawn in tints of the parent's low
// colour, which the button takes when it is attached.
#pragma once

#include <Control.h>

class KButton : public BControl {
public:
    // behaviour: 0 push button, anything else toggle button. Takes the message.
    KButton(BRect frame, const char* name, const char* label, BMessage* message, uint32 behaviour,
            uint32 resizingMode, uint32 flags);
    ~KButton() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    // The button's own size: it has no label to be measured by, so a packer
    // keeps it as it was made (25 x 25 for the progress windows' buttons).
    void GetPreferredSize(float* width, float* height) override;

    // Sets the sunken look without touching the value; redraws at once when
    // the look changed.
    void Select(bool pressed);

    bool IsToggle() const { return fBehaviour != 0; }
    bool IsPressed() const { return fPressed; }

protected:
    // Draws the bevel now, outside an update.
    void Redraw();

private:
    // Whether a click is being followed is the control's tracking state
    // (IsTracking), which subclasses read as well.
    bool fPressed; // drawn sunken
    uint32 fBehaviour;
};
