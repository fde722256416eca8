/*
 * Draws a scroll bar, turns mouse input into a value and scrolls a target view to match. Arrow
 * clicks, trough clicks, knob drags, the wheel and range changes all end in SetValue, which limits
 * the value, redraws and calls ValueChanged to move the target. Arrow and knob geometry is never
 * stored: drawing and hit testing both compute it from the current bounds, range, value and
 * proportion, so they agree. Bar and target point at each other, and LinkTarget keeps both ends in
 * step.
 */
#include <ScrollBar.h>

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// The knob never gets shorter than this, so it can always be grabbed.
constexpr float kMinKnobLength = 15.0f;
// Wheel notches scroll this many small steps.
constexpr float kWheelSteps = 3.0f;

} // namespace

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT
                                    : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            B_WILL_DRAW | B_FRAME_EVENTS),
      fTarget(target), fMin(min), fMax(std::max(min, max)), fValue(min), fProportion(0),
      fSmallStep(1), fLargeStep(10), fOrientation(direction), fDragging(false), fDragOffset(0) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    // LinkTarget first unhooks whatever fTarget names, so it starts from no target here.
    fTarget = NULL;
    LinkTarget(target);
}

BScrollBar::~BScrollBar() {
    LinkTarget(NULL);
}

// The old target's slot is cleared only if it still names this bar, because another bar may have
// taken it since. The destructor passes NULL, so the target is not left with a pointer to a
// deleted bar.
void BScrollBar::LinkTarget(BView* target) {
    if (fTarget != NULL) {
        BScrollBar*& slot =
            fOrientation == B_VERTICAL ? fTarget->fVerticalBar : fTarget->fHorizontalBar;
        if (slot == this)
            slot = NULL;
    }
    fTarget = target;
    if (fTarget != NULL) {
        BScrollBar*& slot =
            fOrientation == B_VERTICAL ? fTarget->fVerticalBar : fTarget->fHorizontalBar;
        slot = this;
    }
}

void BScrollBar::AttachedToWindow() {
    BView::AttachedToWindow();
}

// A BRect includes both its edges, hence the added 1: a Height of 99 covers 100 pixels.
float BScrollBar::Length() const {
    const BRect bounds = Bounds();
    return fOrientation == B_VERTICAL ? bounds.Height() + 1 : bounds.Width() + 1;
}

// Arrows are square while there is room. A bar 15 thick and 100 long gets arrows of 15; at a
// length of 35 they shrink to (35 - 15) / 2 = 10, and at 15 or less they vanish.
float BScrollBar::ArrowLength() const {
    const BRect bounds = Bounds();
    const float thickness = fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    // Two arrows and the smallest knob must fit; a shorter bar shrinks the arrows.
    return std::max(0.0f, std::min(thickness, (Length() - kMinKnobLength) / 2));
}

// The knob's share of the trough is fProportion, and its offset is the value's share of the range.
// With length 230, arrows of 15 and proportion 0.25, the trough is 200 and the knob 50; value 150
// in 0 to 300 puts its start at 15 + 150 * 0.5 = 90. A proportion of 0 fills the whole trough.
BRect BScrollBar::KnobFrame() const {
    const BRect bounds = Bounds();
    const float arrow = ArrowLength();
    const float trough = std::max(0.0f, Length() - 2 * arrow);
    float knob = fProportion > 0 ? trough * fProportion : trough;
    // The trough is the outer limit, so in a trough shorter than the minimum knob the knob shrinks
    // rather than covering the arrows.
    knob = std::min(trough, std::max(knob, kMinKnobLength));
    float start = arrow;
    if (fMax > fMin)
        start += (trough - knob) * (fValue - fMin) / (fMax - fMin);
    if (fOrientation == B_VERTICAL)
        return BRect(bounds.left, bounds.top + start, bounds.right, bounds.top + start + knob - 1);
    return BRect(bounds.left + start, bounds.top, bounds.left + start + knob - 1, bounds.bottom);
}

// Rounding comes before clamping, so the ends of the range stay reachable even when they are
// fractions. The new value is stored before ValueChanged runs; should scrolling the target set the
// same value again, that call ends at the equality test.
void BScrollBar::SetValue(float value) {
    value = std::clamp(std::round(value), fMin, fMax);
    if (value == fValue)
        return;
    fValue = value;
    if (Window() != NULL)
        Invalidate();
    ValueChanged(value);
}

void BScrollBar::ValueChanged(float newValue) {
    if (fTarget == NULL)
        return;
    // Only this bar's axis changes; the other coordinate keeps the target's present scroll
    // position.
    BPoint where = fTarget->Bounds().LeftTop();
    if (fOrientation == B_VERTICAL)
        where.y = newValue;
    else
        where.x = newValue;
    if (where != fTarget->Bounds().LeftTop())
        fTarget->ScrollTo(where);
}

void BScrollBar::SetProportion(float proportion) {
    proportion = std::clamp(proportion, 0.0f, 1.0f);
    if (proportion == fProportion)
        return;
    fProportion = proportion;
    if (Window() != NULL)
        Invalidate();
}

// A max below min is raised to min, which gives an empty range.
void BScrollBar::SetRange(float min, float max) {
    max = std::max(min, max);
    // Lists set their range after every change of their rows: an unchanged
    // range must not redraw the bar each time.
    if (min == fMin && max == fMax)
        return;
    fMin = min;
    fMax = max;
    // SetValue redraws only when the value changes, but a new range can move the knob even if the
    // value stays.
    if (Window() != NULL)
        Invalidate();
    // Brings the value into the new range. At value 80, a change from 0 to 100 into 0 to 50 sets
    // 50 and scrolls the target.
    SetValue(fValue);
}

void BScrollBar::GetRange(float* min, float* max) const {
    if (min != NULL)
        *min = fMin;
    if (max != NULL)
        *max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep) {
    fSmallStep = std::max(0.0f, smallStep);
    fLargeStep = std::max(0.0f, largeStep);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const {
    if (smallStep != NULL)
        *smallStep = fSmallStep;
    if (largeStep != NULL)
        *largeStep = fLargeStep;
}

void BScrollBar::SetTarget(BView* target) {
    LinkTarget(target);
}

// With a NULL name, or while the bar is in no window, the current target is dropped.
void BScrollBar::SetTarget(const char* targetName) {
    BView* found = NULL;
    if (targetName != NULL && Window() != NULL)
        found = Window()->FindView(targetName);
    LinkTarget(found);
}

void BScrollBar::StepBy(float delta) {
    SetValue(fValue + delta);
}

// Positions are measured along the bar from its start. The arrows are tested first, then the knob;
// what remains is trough, where a click moves one large step towards the pointer.
void BScrollBar::MouseDown(BPoint where) {
    const float position =
        fOrientation == B_VERTICAL ? where.y - Bounds().top : where.x - Bounds().left;
    const float arrow = ArrowLength();
    const BRect knob = KnobFrame();
    const float knobStart =
        fOrientation == B_VERTICAL ? knob.top - Bounds().top : knob.left - Bounds().left;
    const float knobEnd =
        fOrientation == B_VERTICAL ? knob.bottom - Bounds().top : knob.right - Bounds().left;
    if (position < arrow)
        StepBy(-fSmallStep);
    else if (position >= Length() - arrow)
        StepBy(fSmallStep);
    else if (position >= knobStart && position <= knobEnd) {
        fDragging = true;
        // Remembers where in the knob it was grabbed, so that it does not jump under the pointer
        // at the first move.
        fDragOffset = position - knobStart;
        // Keeps pointer events coming when the drag leaves the bar, including the release that
        // ends it.
        SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    } else if (position < knobStart)
        StepBy(-fLargeStep);
    else
        StepBy(fLargeStep);
}

void BScrollBar::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    if (!fDragging) {
        BView::MouseMoved(where, transit, dragMessage);
        return;
    }
    const BRect knob = KnobFrame();
    const float knobLength = fOrientation == B_VERTICAL ? knob.Height() + 1 : knob.Width() + 1;
    const float trough = Length() - 2 * ArrowLength();
    const float travel = trough - knobLength;
    // A knob that fills the trough has nowhere to go, and the division below would be by zero.
    if (travel <= 0 || fMax <= fMin)
        return;
    const float position =
        fOrientation == B_VERTICAL ? where.y - Bounds().top : where.x - Bounds().left;
    // Reverses the mapping in KnobFrame. With arrows of 15, travel 150 and range 0 to 300, a knob
    // grabbed 10 pixels in and dragged to position 130 gives start 105 and value 210. Overshoot is
    // clamped by SetValue.
    const float start = position - fDragOffset - ArrowLength();
    SetValue(fMin + (fMax - fMin) * start / travel);
}

void BScrollBar::MouseUp(BPoint where) {
    fDragging = false;
    BView::MouseUp(where);
}

void BScrollBar::MessageReceived(BMessage* message) {
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        float dx = 0;
        float dy = 0;
        message->FindFloat("be:wheel_delta_x", &dx);
        message->FindFloat("be:wheel_delta_y", &dy);
        // A horizontal bar also follows a plain vertical wheel, but sideways movement takes
        // precedence.
        float delta = fOrientation == B_VERTICAL ? dy : (dx != 0 ? dx : dy);
        if (delta != 0)
            StepBy(delta * kWheelSteps * std::max(fSmallStep, 1.0f));
        return;
    }
    BView::MessageReceived(message);
}

void BScrollBar::FrameResized(float width, float height) {
    BView::FrameResized(width, height);
    // Arrows and knob depend on the bar's size, so all of it has to be redrawn.
    Invalidate();
}

// Paints from back to front: trough, arrows, knob, and the outline last so that the bevels don't
// cover it. An empty range leaves out the knob and dims the arrows.
void BScrollBar::Draw(BRect) {
    const BRect bounds = Bounds();
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color dark = tint_color(panel, B_DARKEN_2_TINT);
    const rgb_color darker = tint_color(panel, B_DARKEN_4_TINT);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const bool enabled = fMax > fMin;

    SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
    FillRect(bounds);

    const float arrow = ArrowLength();
    auto bevel = [&](BRect box) {
        SetHighColor(panel);
        FillRect(box);
        SetHighColor(light);
        StrokeLine(box.LeftBottom(), box.LeftTop());
        StrokeLine(box.LeftTop(), box.RightTop());
        SetHighColor(dark);
        StrokeLine(box.RightTop(), box.RightBottom());
        StrokeLine(box.RightBottom(), box.LeftBottom());
    };
    BRect first = bounds;
    BRect second = bounds;
    if (fOrientation == B_VERTICAL) {
        first.bottom = bounds.top + arrow - 1;
        second.top = bounds.bottom - arrow + 1;
    } else {
        first.right = bounds.left + arrow - 1;
        second.left = bounds.right - arrow + 1;
    }
    if (arrow >= 3) {
        for (const BRect& box : {first, second}) {
            bevel(box);
            const BPoint c((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            const float r = std::max(2.0f, std::floor(arrow / 4));
            // The list holds copies of the two rectangles, so it is the comparison by value that
            // recognises the first one.
            const bool isFirst = &box == &first || box == first;
            SetHighColor(enabled ? darker : dark);
            if (fOrientation == B_VERTICAL) {
                // The sign places the tip: with -1 it lies above the base, so the first arrow
                // points up and the second down.
                const float dir = isFirst ? -1 : 1;
                FillTriangle(BPoint(c.x - r, c.y - dir * r / 2), BPoint(c.x + r, c.y - dir * r / 2),
                             BPoint(c.x, c.y + dir * r / 2));
            } else {
                const float dir = isFirst ? -1 : 1;
                FillTriangle(BPoint(c.x - dir * r / 2, c.y - r), BPoint(c.x - dir * r / 2, c.y + r),
                             BPoint(c.x + dir * r / 2, c.y));
            }
        }
    }
    if (enabled)
        bevel(KnobFrame());
    SetHighColor(dark);
    StrokeRect(bounds);
}
