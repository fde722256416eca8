/*
 * Draws a square mark beside a label and flips the value when a mouse press is released inside the
 * bounds. The value does not change during the press; the pressed look comes from the tracking
 * state together with fOutside, which records whether the pointer has left. Keyboard toggling,
 * label drawing and the archived value are left to BControl.
 */
#include <CheckBox.h>

#include <Message.h>
#include <Window.h>

#include <cmath>

namespace {

constexpr float kBoxSize = 12.0f;
constexpr float kLabelGap = 6.0f;

} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fOutside(false) {}

BCheckBox::BCheckBox(BMessage* archive) : BControl(archive), fOutside(false) {}

BCheckBox::~BCheckBox() = default;

BArchivable* BCheckBox::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BCheckBox"))
        return NULL;
    return new BCheckBox(archive);
}

BRect BCheckBox::BoxFrame() const {
    const BRect bounds = Bounds();
    // With bounds 15 high, top is floor(1.5) = 1, and the box spans 1 to 12 both ways, 12 pixels a
    // side.
    const float top = std::floor(bounds.top + (bounds.Height() - kBoxSize) / 2.0f);
    return BRect(bounds.left + 1, top, bounds.left + kBoxSize, top + kBoxSize - 1);
}

void BCheckBox::Draw(BRect) {
    const rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
    const bool enabled = IsEnabled();
    SetHighColor(ViewColor());
    FillRect(Bounds());

    BRect box = BoxFrame();
    // Sunken bevel: dark on the top-left, light on the bottom-right.
    BeginLineArray(4);
    AddLine(box.LeftBottom(), box.LeftTop(), tint_color(base, B_DARKEN_2_TINT));
    AddLine(box.LeftTop(), box.RightTop(), tint_color(base, B_DARKEN_2_TINT));
    AddLine(box.RightTop(), box.RightBottom(), tint_color(base, B_LIGHTEN_MAX_TINT));
    AddLine(box.RightBottom(), box.LeftBottom(), tint_color(base, B_LIGHTEN_MAX_TINT));
    EndLineArray();
    box.InsetBy(1, 1);
    SetHighColor(tint_color(base, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
    StrokeRect(box);
    // The two insets leave a field 8 pixels wide in the 12 pixel box; the cross goes in by 2 more
    // and spans 4.
    box.InsetBy(1, 1);
    const bool pressed = IsTracking() && !fOutside;
    SetHighColor(pressed ? tint_color(base, B_DARKEN_1_TINT)
                         : (enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : base));
    FillRect(box);

    if (Value() != B_CONTROL_OFF) {
        BRect mark = box;
        mark.InsetBy(2, 2);
        SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(base, B_DARKEN_2_TINT));
        SetPenSize(2.0f);
        StrokeLine(mark.LeftTop(), mark.RightBottom());
        StrokeLine(mark.LeftBottom(), mark.RightTop());
        SetPenSize(1.0f);
    }

    // BoxFrame is asked again because box has been shrunk by now. A check box without a label gets
    // its focus ring around this rectangle.
    DrawLabelBesideMark(Bounds().left + kBoxSize + kLabelGap, BoxFrame());
}

void BCheckBox::MouseDown(BPoint where) {
    if (!IsEnabled()) {
        BControl::MouseDown(where);
        return;
    }
    SetTracking(true);
    fOutside = false;
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    Invalidate();
}

void BCheckBox::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    if (!IsTracking()) {
        BControl::MouseMoved(where, transit, dragMessage);
        return;
    }
    const bool outside = !Bounds().Contains(where);
    // The look changes just when the pointer crosses the edge, so other moves cause no redraw.
    if (outside != fOutside) {
        fOutside = outside;
        Invalidate();
    }
}

void BCheckBox::MouseUp(BPoint where) {
    if (!IsTracking()) {
        BControl::MouseUp(where);
        return;
    }
    SetTracking(false);
    fOutside = false;
    if (Bounds().Contains(where)) {
        // The value flips before Invoke so that the message reports the new state. A value other
        // than B_CONTROL_OFF goes to off.
        SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
        Invoke();
    }
    // Also covers a release outside, where SetValue does not run and so asks for no redraw.
    Invalidate();
}

void BCheckBox::GetPreferredSize(float* width, float* height) {
    font_height metrics;
    GetFontHeight(&metrics);
    if (width != NULL) {
        *width = kBoxSize + 2.0f;
        // A label 50 wide gives 14 + 6 + 50 + 2 = 72; without a label the width is 14.
        if (Label() != NULL)
            *width += kLabelGap + std::ceil(StringWidth(Label())) + 2.0f;
    }
    if (height != NULL)
        *height = std::max(kBoxSize + 2.0f, std::ceil(metrics.ascent + metrics.descent) + 4.0f);
}
