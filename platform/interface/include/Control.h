// BControl: a view with a value and a label that sends its message when the
// user sets it.
//
// The control is its own BInvoker: Invoke() adds "when", "source" and
// "be:value" to the copy it sends. Until SetTarget is called (with a handler
// or a messenger), the message goes to the window. A control that is
// B_NAVIGABLE draws a focus ring in B_KEYBOARD_NAVIGATION_COLOR and invokes
// on Space or Enter while it has the keyboard focus.
#pragma once

#include <Invoker.h>
#include <View.h>

#include <string>

// Control values.
enum : int32 {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
public:
    // Takes the message.
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
             uint32 resizingMode, uint32 flags);
    explicit BControl(BMessage* archive);
    ~BControl() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void MakeFocus(bool focus = true) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void WindowActivated(bool active) override;
    void MessageReceived(BMessage* message) override;

    // The label is copied; NULL clears it.
    virtual void SetLabel(const char* label);
    // The label, or NULL when there is none.
    const char* Label() const;

    // Sets the value and redraws when it changed.
    virtual void SetValue(int32 value);
    int32 Value() const;
    // Sets the value without redrawing (for subclasses that draw it
    // themselves).
    void SetValueNoUpdate(int32 value);

    // A disabled control loses the focus and is skipped by Tab.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Adds "when", "source" and "be:value" to the copy it sends.
    status_t Invoke(BMessage* message = NULL) override;

    void GetPreferredSize(float* width, float* height) override;
    void ResizeToPreferred() override;

protected:
    // True while the mouse button that went down over the control is held.
    bool IsTracking() const;
    void SetTracking(bool tracking);
    // Whether the focus ring should be drawn now: the control has the focus
    // and its window is active.
    bool ShowsFocus() const;
    // Strokes the focus ring (one pixel, B_KEYBOARD_NAVIGATION_COLOR) inside rect.
    void DrawFocusRing(BRect rect);
    // The colour of the label text: panel text, or lightened when disabled.
    rgb_color LabelColor() const;
    // The label of a control drawn as a mark and its label (check box, radio
    // button): from x = left, centred in the bounds, underlined in the
    // navigation colour when focused; without a label the focus ring goes
    // around mark.
    void DrawLabelBesideMark(float left, BRect mark);

private:
    std::string fLabel;
    bool fHasLabel;
    int32 fValue;
    bool fEnabled;
    bool fTracking;
    bool fNavigable; // B_NAVIGABLE was asked for; it is lifted while disabled
};
