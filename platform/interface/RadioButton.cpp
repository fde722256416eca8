/*
 * Draws a round button with a label and makes it act as one of a group of siblings. A press starts
 * tracking, pointer moves update the pressed look, and a release inside the bounds switches the
 * button on and invokes it; space and enter do so in one step. Both paths go through SetValue,
 * which turns the sibling radio buttons off.
 */
#include <RadioButton.h>

#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDotSize = 12.0f;
constexpr float kLabelGap = 6.0f;

} // namespace

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
                           uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fPressed(false) {}

BRadioButton::BRadioButton(BMessage* archive) : BControl(archive), fPressed(false) {}

BRadioButton::~BRadioButton() = default;

BArchivable* BRadioButton::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BRadioButton"))
        return NULL;
    return new BRadioButton(archive);
}

// Centres the dot vertically at the left edge. BRect edges are inclusive, hence the - 1: bounds
// from 0 to 20 give top = floor((20 - 12) / 2) = 4 and the rect (1, 4, 12, 15), which is 12 pixels
// each way.
BRect BRadioButton::DotFrame() const {
    const BRect bounds = Bounds();
    const float top = std::floor(bounds.top + (bounds.Height() - kDotSize) / 2.0f);
    return BRect(bounds.left + 1, top, bounds.left + kDotSize, top + kDotSize - 1);
}

void BRadioButton::Draw(BRect) {
    const rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
    const bool enabled = IsEnabled();
    SetHighColor(ViewColor());
    FillRect(Bounds());

    BRect dot = DotFrame();
    // Angles run counter-clockwise from three o'clock, so the light arc covers the lower right and
    // the dark one the upper left, which makes the dot look sunken.
    SetHighColor(tint_color(base, B_LIGHTEN_MAX_TINT));
    StrokeArc(dot, 225, 180);
    SetHighColor(tint_color(base, B_DARKEN_2_TINT));
    StrokeArc(dot, 45, 180);
    dot.InsetBy(1, 1);
    SetHighColor(fPressed ? tint_color(base, B_DARKEN_1_TINT)
                          : (enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : base));
    FillEllipse(dot);
    SetHighColor(tint_color(base, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
    StrokeEllipse(dot);
    if (Value() != B_CONTROL_OFF) {
        BRect mark = dot;
        mark.InsetBy(3, 3);
        SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(base, B_DARKEN_2_TINT));
        FillEllipse(mark);
    }

    DrawLabelBesideMark(Bounds().left + kDotSize + kLabelGap, DotFrame());
}

void BRadioButton::MouseDown(BPoint where) {
    if (!IsEnabled()) {
        BControl::MouseDown(where);
        return;
    }
    SetTracking(true);
    fPressed = true;
    // Keeps pointer events coming while the pointer is outside the view; without it a release out
    // there would leave the button tracking.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    Invalidate();
}

void BRadioButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    if (!IsTracking()) {
        BControl::MouseMoved(where, transit, dragMessage);
        return;
    }
    const bool pressed = Bounds().Contains(where);
    // Redraws only when the pointer crosses the edge of the bounds, not on each move.
    if (pressed != fPressed) {
        fPressed = pressed;
        Invalidate();
    }
}

void BRadioButton::MouseUp(BPoint where) {
    if (!IsTracking()) {
        BControl::MouseUp(where);
        return;
    }
    SetTracking(false);
    fPressed = false;
    if (Bounds().Contains(where)) {
        // The value is set before Invoke, so whatever that triggers finds the button on and its
        // siblings off. A button that is already on is invoked again.
        SetValue(B_CONTROL_ON);
        Invoke();
    }
    Invalidate();
}

void BRadioButton::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled() && IsFocus()) {
        SetValue(B_CONTROL_ON);
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

// Any value other than B_CONTROL_OFF counts as on. Switching off leaves the siblings alone, so a
// group can end up with no button on.
void BRadioButton::SetValue(int32 value) {
    const int32 normal = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
    if (normal == B_CONTROL_ON) {
        // Siblings both ways, so buttons straight in a window form a group too.
        auto clear = [](BView* sibling) {
            // Other kinds of views among the siblings are skipped. The qualified BControl call
            // below bypasses this override, as a sibling being cleared has no group work to do.
            auto* radio = dynamic_cast<BRadioButton*>(sibling);
            if (radio != NULL && radio->Value() != B_CONTROL_OFF)
                radio->BControl::SetValue(B_CONTROL_OFF);
        };
        for (BView* sibling = PreviousSibling(); sibling != NULL;
             sibling = sibling->PreviousSibling())
            clear(sibling);
        for (BView* sibling = NextSibling(); sibling != NULL; sibling = sibling->NextSibling())
            clear(sibling);
    }
    BControl::SetValue(normal);
}

void BRadioButton::GetPreferredSize(float* width, float* height) {
    font_height metrics;
    GetFontHeight(&metrics);
    if (width != NULL) {
        *width = kDotSize + 2.0f;
        // A label 40.3 wide gives 14 + 6 + 41 + 2 = 63; without a label the width stays 14.
        if (Label() != NULL)
            *width += kLabelGap + std::ceil(StringWidth(Label())) + 2.0f;
    }
    if (height != NULL)
        *height = std::max(kDotSize + 2.0f, std::ceil(metrics.ascent + metrics.descent) + 4.0f);
}
