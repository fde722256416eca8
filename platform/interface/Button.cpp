/*
 * Implements a push button whose pressed look is drawn from its control value. A mouse press
 * starts tracking and turns the value on, and a release inside the bounds ends in Invoke; Enter
 * and Space go to Invoke directly. Being the default button needs a window, so that state sits in
 * fDefault while attached and in fDefaultPending while detached, and the attach and detach hooks
 * move it between the two. A default button's extra margin enters both the drawing and the
 * preferred size.
 */
#include <Button.h>

#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// Room a default button keeps around its bevel for the heavier border.
constexpr float kDefaultInset = 3.0f;

} // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fDefault(false),
      fDefaultPending(false) {}

BButton::BButton(BMessage* archive) : BControl(archive), fDefault(false), fDefaultPending(false) {
    bool isDefault = false;
    // There is no window yet, so the state waits in fDefaultPending until AttachedToWindow applies
    // it.
    if (archive != NULL && archive->FindBool("_default", &isDefault) == B_OK)
        fDefaultPending = isDefault;
}

BButton::~BButton() = default;

BArchivable* BButton::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BButton"))
        return NULL;
    return new BButton(archive);
}

status_t BButton::Archive(BMessage* archive, bool deep) const {
    status_t status = BControl::Archive(archive, deep);
    if (status == B_OK && fDefault)
        status = archive->AddBool("_default", true);
    return status;
}

BRect BButton::ButtonFrame() const {
    BRect frame = Bounds();
    // With bounds from 0 to 80, a default button's bevel runs from 3 to 77. The margin holds the
    // ring that Draw strokes.
    if (fDefault)
        frame.InsetBy(kDefaultInset, kDefaultInset);
    return frame;
}

void BButton::Draw(BRect) {
    const rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
    const bool pressed = Value() != B_CONTROL_OFF;
    const bool enabled = IsEnabled();
    BRect frame = ButtonFrame();

    SetHighColor(ViewColor());
    FillRect(Bounds());

    if (fDefault) {
        // The heavier border: a dark ring two pixels wide around the bevel.
        BRect ring = Bounds();
        ring.InsetBy(1, 1);
        SetHighColor(tint_color(base, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
        SetPenSize(2.0f);
        StrokeRoundRect(ring, 3, 3);
        SetPenSize(1.0f);
    }

    // Outer dark frame, then the bevel: light on the top-left, dark on the
    // bottom-right, swapped while pressed.
    SetHighColor(tint_color(base, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
    StrokeRect(frame);
    frame.InsetBy(1, 1);
    // A tint below B_NO_TINT lightens, so the face of an enabled button is a little brighter than
    // the panel.
    const rgb_color face =
        pressed ? tint_color(base, B_DARKEN_2_TINT) : tint_color(base, enabled ? 0.85f : B_NO_TINT);
    SetHighColor(face);
    FillRect(frame);
    const rgb_color light =
        pressed ? tint_color(base, B_DARKEN_3_TINT) : tint_color(base, B_LIGHTEN_MAX_TINT);
    const rgb_color dark =
        pressed ? tint_color(base, B_LIGHTEN_1_TINT) : tint_color(base, B_DARKEN_2_TINT);
    BeginLineArray(4);
    AddLine(frame.LeftBottom(), frame.LeftTop(), light);
    AddLine(frame.LeftTop(), frame.RightTop(), light);
    // The dark lines start one pixel in, so the light lines keep the top-right and bottom-left
    // corners.
    AddLine(frame.RightTop() + BPoint(0, 1), frame.RightBottom(), dark);
    AddLine(frame.RightBottom(), frame.LeftBottom() + BPoint(1, 0), dark);
    EndLineArray();

    if (ShowsFocus()) {
        BRect ring = frame;
        ring.InsetBy(2, 2);
        DrawFocusRing(ring);
    }

    if (const char* label = Label()) {
        font_height metrics;
        GetFontHeight(&metrics);
        const float width = StringWidth(label);
        // Centres the label and rounds down to a whole pixel: bounds 0 to 75 leave a frame from 1
        // to 74, and a label 40 wide starts at floor(1 + 33 / 2) = 17.
        const float x = std::floor(frame.left + (frame.Width() - width) / 2.0f);
        const float y =
            std::floor(frame.top + (frame.Height() - metrics.ascent - metrics.descent) / 2.0f +
                       metrics.ascent);
        SetHighColor(pressed ? ui_color(B_CONTROL_TEXT_COLOR) : LabelColor());
        // Text edges blend with the low colour, so it has to match the face while the label is
        // drawn; the view colour is put back afterwards.
        SetLowColor(face);
        DrawString(label, BPoint(x, y));
        SetLowColor(ViewColor());
    }
}

void BButton::MouseDown(BPoint where) {
    if (!IsEnabled()) {
        BControl::MouseDown(where);
        return;
    }
    SetTracking(true);
    // Without the event mask, a move or release outside the view would not arrive here, and the
    // button would stay pressed.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    SetValue(B_CONTROL_ON);
}

void BButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    if (!IsTracking()) {
        BControl::MouseMoved(where, transit, dragMessage);
        return;
    }
    // The button shows pressed only while the pointer is over it.
    SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BButton::MouseUp(BPoint where) {
    if (!IsTracking()) {
        BControl::MouseUp(where);
        return;
    }
    SetTracking(false);
    if (Bounds().Contains(where)) {
        // The pointer may have come back in without a move being seen, so the value is set again.
        // Invoke then finds the button pressed and leaves it on; the SetValue after this block
        // releases it.
        SetValue(B_CONTROL_ON);
        Invoke();
    }
    SetValue(B_CONTROL_OFF);
}

void BButton::KeyDown(const char* bytes, int32 numBytes) {
    const bool enter = numBytes == 1 && bytes[0] == B_ENTER;
    const bool space = numBytes == 1 && bytes[0] == B_SPACE;
    if ((enter && (IsFocus() || fDefault)) || (space && IsFocus())) {
        // A disabled (or hidden) default button still takes Enter, so it
        // does not travel up and come back to it.
        if (IsEnabled() && !IsHidden(NULL))
            Invoke();
        // Returning here keeps BControl::KeyDown from toggling the value and invoking a second
        // time.
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::AttachedToWindow() {
    BControl::AttachedToWindow();
    if (fDefaultPending) {
        fDefaultPending = false;
        // Window() is set by now, so MakeDefault applies the state at once instead of deferring it
        // again.
        MakeDefault(true);
    }
}

void BButton::DetachedFromWindow() {
    if (fDefault) {
        // The window forgets it; it becomes default again in its next window.
        if (Window() != NULL && Window()->DefaultButton() == this) {
            // Cleared before the window is told, so a MakeDefault(false) arriving during
            // SetDefaultButton finds nothing to change and returns.
            fDefault = false;
            Window()->SetDefaultButton(NULL);
        }
        fDefault = false;
        fDefaultPending = true;
    }
    BControl::DetachedFromWindow();
}

void BButton::SetLabel(const char* label) {
    BControl::SetLabel(label);
}

void BButton::MakeDefault(bool flag) {
    if (flag == fDefault)
        return;
    BWindow* window = Window();
    if (window == NULL) {
        fDefaultPending = flag;
        return;
    }
    // Set before the window call for the same reason: a nested call with the same flag stops at
    // the first test.
    fDefault = flag;
    if (flag)
        window->SetDefaultButton(this);
    else if (window->DefaultButton() == this)
        window->SetDefaultButton(NULL);
    Invalidate();
}

bool BButton::IsDefault() const {
    return fDefault || (Window() == NULL && fDefaultPending);
}

status_t BButton::Invoke(BMessage* message) {
    // Shows the button pressed while its message goes out.
    const bool wasPressed = Value() != B_CONTROL_OFF;
    // A key press arrives with the value off, so the button turns itself on and off around the
    // send. UpdateIfNeeded draws the pressed look at once; left to a later redraw, both changes
    // could merge and nothing would show. MouseUp has already turned the value on and turns it off
    // itself. Either way the message does not report B_CONTROL_OFF.
    if (!wasPressed) {
        SetValue(B_CONTROL_ON);
        if (Window() != NULL)
            Window()->UpdateIfNeeded();
    }
    const status_t status = BControl::Invoke(message);
    if (!wasPressed)
        SetValue(B_CONTROL_OFF);
    return status;
}

void BButton::GetPreferredSize(float* width, float* height) {
    font_height metrics;
    GetFontHeight(&metrics);
    const float textHeight = std::ceil(metrics.ascent + metrics.descent);
    const float inset = fDefault ? kDefaultInset * 2 : 0.0f;
    // A label 60 wide gives max(75, 80) = 80, or 86 for a default button, which adds 3 on each
    // side. A label 40 wide stays at the minimum of 75.
    if (width != NULL) {
        const float labelWidth = Label() != NULL ? std::ceil(StringWidth(Label())) : 0.0f;
        *width = std::max(75.0f, labelWidth + 20.0f) + inset;
    }
    if (height != NULL)
        *height = textHeight + 12.0f + inset;
}

void BButton::ResizeToPreferred() {
    BControl::ResizeToPreferred();
}
