// BButton: a push button that invokes when it is clicked or, while it has
// the focus, when Space or Enter is pressed.
//
// A default button is drawn with a heavier dark border and is invoked by
// Enter in its window even when another view has the focus (unless that
// view takes Enter itself). BWindow::SetDefaultButton and MakeDefault keep
// each other in step: a window has at most one default button.
#pragma once

#include <Control.h>

class BButton : public BControl {
public:
    // Takes the message.
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    explicit BButton(BMessage* archive);
    ~BButton() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void SetLabel(const char* label) override;

    // Makes the button its window's default (the previous one loses it).
    virtual void MakeDefault(bool flag);
    bool IsDefault() const;

    // Flashes the button pressed and sends its message.
    status_t Invoke(BMessage* message = NULL) override;

    void GetPreferredSize(float* width, float* height) override;
    void ResizeToPreferred() override;

private:
    // The part of the bounds the bevel is drawn in: a default button keeps a
    // ring of three pixels around it for the heavier border.
    BRect ButtonFrame() const;

    bool fDefault;
    bool fDefaultPending; // MakeDefault(true) before the button had a window
};
