/*
 * Implements a horizontal slider that picks an integer between two limits. BarFrame is the root of
 * the geometry: the thumb, hash marks, limit labels and the conversions between value and x
 * position all derive from it, so drawing and mouse handling agree. Mouse and keyboard input goes
 * through UserSetValue, which sends the modification message for every change, while Invoke
 * reports the finished change after a drag or key press. Values set by the program go through
 * SetValue, which clamps but sends no modification message.
 */
#include <Slider.h>

#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kThumbHalf = 6.0f;
constexpr float kHashLength = 4.0f;

// Takes 64 bits so that callers can add to a value near the int32 limits without overflow before
// it is clamped.
int32 ClampTo(int64 value, int32 minimum, int32 maximum) {
    return static_cast<int32>(std::clamp<int64>(value, minimum, maximum));
}

} // namespace

// The limits may come in either order, and the value starts at the lower one. fFillColor copies
// fBarColor, so fBarColor has to be declared before it in the class.
BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
                 int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode,
                 uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW),
      fMin(std::min(minValue, maxValue)), fMax(std::max(minValue, maxValue)), fHasMinLabel(false),
      fHasMaxLabel(false), fHashMarks(B_HASH_MARKS_NONE), fHashMarkCount(0), fKeyIncrement(1),
      fStyle(thumbType), fBarColor(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_4_TINT)),
      fFillColor(fBarColor), fUseFill(false), fBarThickness(6.0f), fStartValue(0), fGrabOffset(0) {
    SetValueNoUpdate(fMin);
}

BSlider::~BSlider() = default;

float BSlider::TextLineHeight() const {
    font_height metrics;
    GetFontHeight(&metrics);
    return std::ceil(metrics.ascent + metrics.descent) + 2.0f;
}

// Insets the bar by half a thumb plus one pixel at each end, so the thumb stays inside the view at
// both limits. With bounds 0 to 114 and no text, the bar runs from x 7 to 107 and, at thickness 6,
// from y 5 to 10.
BRect BSlider::BarFrame() const {
    const BRect bounds = Bounds();
    float top = bounds.top + kHashLength + 1.0f;
    if (Label() != NULL || UpdateText() != NULL)
        top += TextLineHeight();
    return BRect(bounds.left + kThumbHalf + 1, top, bounds.right - kThumbHalf - 1,
                 top + fBarThickness - 1);
}

// Maps a value to the x of the thumb's centre. On the bar from 7 to 107, value 50 in 0..100 lands
// on 57.
float BSlider::XForValue(int32 value) const {
    const BRect bar = BarFrame();
    if (fMax == fMin)
        return bar.left;
    // The subtraction is done in double, because the distance between two int32 limits may not fit
    // in an int32.
    const double position =
        (static_cast<double>(value) - fMin) / (static_cast<double>(fMax) - fMin);
    return std::round(bar.left + static_cast<float>(position) * bar.Width());
}

BRect BSlider::ThumbFrame() const {
    const BRect bar = BarFrame();
    const float x = XForValue(Value());
    // The triangle's tip starts at the middle of the bar and its base hangs below; the block
    // extends 3 pixels above and below the bar.
    if (fStyle == B_TRIANGLE_THUMB)
        return BRect(x - kThumbHalf, std::floor((bar.top + bar.bottom) / 2.0f), x + kThumbHalf,
                     bar.bottom + kThumbHalf);
    return BRect(x - kThumbHalf + 1, bar.top - 3, x + kThumbHalf - 1, bar.bottom + 3);
}

// Covers the bar, the thumb's lower end and the space for marks on both sides, whether or not
// marks are shown. Draw places the limit labels under it, so they stay put when marks are switched
// on or off.
BRect BSlider::HashMarksFrame() const {
    const BRect bar = BarFrame();
    const BRect thumb = ThumbFrame();
    return BRect(bar.left, bar.top - kHashLength - 1, bar.right,
                 std::max(bar.bottom, thumb.bottom) + kHashLength + 1);
}

void BSlider::Draw(BRect) {
    const rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
    const bool enabled = IsEnabled();
    const BRect bounds = Bounds();
    SetHighColor(ViewColor());
    FillRect(bounds);

    font_height metrics;
    GetFontHeight(&metrics);
    // The same condition makes BarFrame reserve this line; if the two differed, the text would run
    // into the bar.
    if (Label() != NULL || UpdateText() != NULL) {
        const float y = bounds.top + std::ceil(metrics.ascent);
        SetHighColor(LabelColor());
        if (const char* label = Label())
            DrawString(label, BPoint(bounds.left + 1, y));
        if (const char* text = UpdateText())
            DrawString(text, BPoint(bounds.right - std::ceil(StringWidth(text)), y));
    }

    BRect bar = BarFrame();
    const float thumbX = XForValue(Value());
    // Sunken bar.
    BeginLineArray(4);
    AddLine(bar.LeftBottom(), bar.LeftTop(), tint_color(base, B_DARKEN_2_TINT));
    AddLine(bar.LeftTop(), bar.RightTop(), tint_color(base, B_DARKEN_2_TINT));
    AddLine(bar.RightTop(), bar.RightBottom(), tint_color(base, B_LIGHTEN_MAX_TINT));
    AddLine(bar.RightBottom(), bar.LeftBottom(), tint_color(base, B_LIGHTEN_MAX_TINT));
    EndLineArray();
    BRect inside = bar.InsetByCopy(1, 1);
    if (inside.IsValid()) {
        SetHighColor(enabled ? fBarColor : tint_color(base, B_DARKEN_1_TINT));
        FillRect(inside);
        // Fills only from the left end to the thumb's centre; the part to the right keeps the bar
        // colour.
        if (fUseFill && thumbX > inside.left) {
            SetHighColor(fFillColor);
            FillRect(BRect(inside.left, inside.top, std::min(thumbX, inside.right), inside.bottom));
        }
    }

    const BRect thumb = ThumbFrame();
    // The spacing divides by count minus one, so a single mark is not drawn. Five marks on the bar
    // from 7 to 107 fall at 7, 32, 57, 82 and 107.
    if (fHashMarkCount >= 2 && fHashMarks != B_HASH_MARKS_NONE) {
        SetHighColor(tint_color(base, B_DARKEN_3_TINT));
        for (int32 i = 0; i < fHashMarkCount; i++) {
            const float x = std::round(bar.left + bar.Width() * i / (fHashMarkCount - 1));
            if ((fHashMarks & B_HASH_MARKS_TOP) != 0)
                StrokeLine(BPoint(x, bar.top - kHashLength - 1), BPoint(x, bar.top - 2));
            if ((fHashMarks & B_HASH_MARKS_BOTTOM) != 0) {
                // Starts below whichever reaches lower, bar or thumb, so the thumb never covers
                // the lower marks.
                const float top = std::max(bar.bottom, thumb.bottom) + 2;
                StrokeLine(BPoint(x, top), BPoint(x, top + kHashLength - 1));
            }
        }
    }

    const rgb_color thumbFace =
        enabled ? tint_color(base, B_LIGHTEN_1_TINT) : tint_color(base, B_NO_TINT);
    const rgb_color thumbEdge = tint_color(base, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT);
    // The thumb is painted after the bar and marks so that it lies on top of them.
    if (fStyle == B_TRIANGLE_THUMB) {
        const BPoint tip(thumbX, thumb.top);
        const BPoint left(thumb.left, thumb.bottom);
        const BPoint right(thumb.right, thumb.bottom);
        SetHighColor(thumbFace);
        FillTriangle(tip, left, right);
        SetHighColor(thumbEdge);
        StrokeTriangle(tip, left, right);
    } else {
        SetHighColor(thumbFace);
        FillRect(thumb);
        SetHighColor(thumbEdge);
        StrokeRect(thumb);
        SetHighColor(tint_color(base, B_DARKEN_2_TINT));
        StrokeLine(BPoint(thumbX, thumb.top + 2), BPoint(thumbX, thumb.bottom - 2));
    }
    if (ShowsFocus()) {
        SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
        StrokeLine(BPoint(thumb.left, thumb.bottom + 1), BPoint(thumb.right, thumb.bottom + 1));
    }

    if (fHasMinLabel || fHasMaxLabel) {
        const BRect marks = HashMarksFrame();
        const float y = marks.bottom + 1 + std::ceil(metrics.ascent);
        SetHighColor(LabelColor());
        if (fHasMinLabel)
            DrawString(fMinLabel.c_str(), BPoint(bounds.left + 1, y));
        if (fHasMaxLabel)
            DrawString(fMaxLabel.c_str(),
                       BPoint(bounds.right - std::ceil(StringWidth(fMaxLabel.c_str())), y));
    }
}

void BSlider::MouseDown(BPoint where) {
    if (!IsEnabled()) {
        BControl::MouseDown(where);
        return;
    }
    // Kept so that MouseUp can tell whether the whole drag changed anything.
    fStartValue = Value();
    const BRect thumb = ThumbFrame();
    // Pressing the thumb off its centre keeps that distance for the whole drag: with the centre at
    // 57, a press at 60 stores 3 and leaves the value alone, and moving to 70 then counts as 67,
    // value 60. A press elsewhere stores 0 and moves the thumb there at once.
    fGrabOffset = thumb.Contains(where) ? where.x - XForValue(Value()) : 0.0f;
    SetTracking(true);
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    if (fGrabOffset == 0.0f)
        UserSetValue(ValueForPoint(where));
}

void BSlider::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    if (!IsTracking()) {
        BControl::MouseMoved(where, transit, dragMessage);
        return;
    }
    UserSetValue(ValueForPoint(BPoint(where.x - fGrabOffset, where.y)));
}

void BSlider::MouseUp(BPoint where) {
    if (!IsTracking()) {
        BControl::MouseUp(where);
        return;
    }
    // The release point counts as the last move, so the value is final before it is compared with
    // the start. Dragging away and back to the start value does not call Invoke.
    UserSetValue(ValueForPoint(BPoint(where.x - fGrabOffset, where.y)));
    SetTracking(false);
    if (Value() != fStartValue)
        Invoke();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes != 1 || !IsEnabled()) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // Held in 64 bits, because adding the increment near the int32 limit would overflow.
    const int64 value = Value();
    int64 next = value;
    switch (bytes[0]) {
    case B_LEFT_ARROW:
    case B_DOWN_ARROW:
        next = value - fKeyIncrement;
        break;
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
        next = value + fKeyIncrement;
        break;
    case B_HOME:
        next = fMin;
        break;
    case B_END:
        next = fMax;
        break;
    default:
        // Not BControl's: Space and Enter do not toggle a slider.
        BView::KeyDown(bytes, numBytes);
        return;
    }
    UserSetValue(ClampTo(next, fMin, fMax));
    // A key press at the limit changes nothing and so sends nothing.
    if (Value() != value)
        Invoke();
}

void BSlider::FrameResized(float width, float height) {
    Invalidate();
    BControl::FrameResized(width, height);
}

void BSlider::GetPreferredSize(float* width, float* height) {
    // Adds up the rows that Draw uses. A block thumb on a bar of 6 without any text gives 5 + 6 +
    // 3 + 6 = 20.
    float h = kHashLength + 1 + fBarThickness;
    h += fStyle == B_TRIANGLE_THUMB ? kThumbHalf - fBarThickness / 2 + 1 : 3;
    h += kHashLength + 2;
    if (Label() != NULL || UpdateText() != NULL)
        h += TextLineHeight();
    if (fHasMinLabel || fHasMaxLabel)
        h += TextLineHeight();
    float w = 2 * kThumbHalf + 60;
    // Both limit labels share one line, so they need their joint width and a gap of 10.
    if (fHasMinLabel || fHasMaxLabel)
        w = std::max(w, std::ceil(StringWidth(fMinLabel.c_str())) +
                            std::ceil(StringWidth(fMaxLabel.c_str())) + 10);
    if (Label() != NULL)
        w = std::max(w, std::ceil(StringWidth(Label())) + 2);
    // Never reports less than the current width, so fitting to the preferred size does not make
    // the slider narrower.
    if (width != NULL)
        *width = std::max(w, Bounds().Width());
    if (height != NULL)
        *height = std::ceil(h);
}

void BSlider::SetValue(int32 value) {
    BControl::SetValue(ClampTo(value, fMin, fMax));
}

// The inverse of XForValue; only x matters. On the bar from 7 to 107 with limits 0..100, x 67
// gives 60, and points beyond the ends give the nearest limit. An empty range or a bar without
// width yields fMin, which avoids dividing by zero.
int32 BSlider::ValueForPoint(BPoint where) const {
    const BRect bar = BarFrame();
    if (fMax == fMin || bar.Width() <= 0)
        return fMin;
    const double position = std::clamp((where.x - bar.left) / bar.Width(), 0.0f, 1.0f);
    const double value = fMin + std::round(position * (static_cast<double>(fMax) - fMin));
    return ClampTo(static_cast<int64>(value), fMin, fMax);
}

void BSlider::SetPosition(float position) {
    const double clamped = std::clamp(position, 0.0f, 1.0f);
    SetValue(
        ClampTo(static_cast<int64>(std::round(fMin + clamped * (static_cast<double>(fMax) - fMin))),
                fMin, fMax));
}

float BSlider::Position() const {
    // An empty range has no meaningful fraction, and dividing by its zero width must be avoided.
    if (fMax == fMin)
        return 0.0f;
    return static_cast<float>((static_cast<double>(Value()) - fMin) /
                              (static_cast<double>(fMax) - fMin));
}

void BSlider::SetLimits(int32 minimum, int32 maximum) {
    fMin = std::min(minimum, maximum);
    fMax = std::max(minimum, maximum);
    // Pulls the present value into the new limits. This is not a user change, so no modification
    // message goes out.
    SetValue(Value());
    Invalidate();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const {
    if (minimum != NULL)
        *minimum = fMin;
    if (maximum != NULL)
        *maximum = fMax;
}

// NULL means no label. The flags record this apart from the text, so the getters can return NULL
// again and no line is reserved when both are missing. The strings are copied, and pointers from
// the getters hold only until the next call here.
void BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel) {
    fHasMinLabel = minLabel != NULL;
    fMinLabel = minLabel != NULL ? minLabel : "";
    fHasMaxLabel = maxLabel != NULL;
    fMaxLabel = maxLabel != NULL ? maxLabel : "";
    Invalidate();
}

const char* BSlider::MinLimitLabel() const {
    return fHasMinLabel ? fMinLabel.c_str() : NULL;
}

const char* BSlider::MaxLimitLabel() const {
    return fHasMaxLabel ? fMaxLabel.c_str() : NULL;
}

void BSlider::SetModificationMessage(BMessage* message) {
    // Takes ownership and deletes the previous message, so pointers obtained from
    // ModificationMessage become invalid. NULL turns the notifications off.
    fModificationMessage.reset(message);
}

BMessage* BSlider::ModificationMessage() const {
    return fModificationMessage.get();
}

void BSlider::SetHashMarks(hash_mark_location where) {
    fHashMarks = where;
    Invalidate();
}

hash_mark_location BSlider::HashMarks() const {
    return fHashMarks;
}

void BSlider::SetHashMarkCount(int32 count) {
    // Negative counts become 0. A count of 1 is stored, but Draw shows marks only from 2 up.
    fHashMarkCount = std::max<int32>(0, count);
    Invalidate();
}

int32 BSlider::HashMarkCount() const {
    return fHashMarkCount;
}

void BSlider::SetKeyIncrementValue(int32 value) {
    // At least 1, so that an arrow key always moves the value in its own direction.
    fKeyIncrement = std::max<int32>(1, value);
}

int32 BSlider::KeyIncrementValue() const {
    return fKeyIncrement;
}

void BSlider::SetStyle(thumb_style style) {
    fStyle = style;
    Invalidate();
}

thumb_style BSlider::Style() const {
    return fStyle;
}

void BSlider::SetBarColor(rgb_color color) {
    fBarColor = color;
    Invalidate();
}

rgb_color BSlider::BarColor() const {
    return fBarColor;
}

// A NULL colour changes only the switch and keeps the fill colour set before.
void BSlider::UseFillColor(bool useFill, const rgb_color* color) {
    fUseFill = useFill;
    if (color != NULL)
        fFillColor = *color;
    Invalidate();
}

bool BSlider::FillColor(rgb_color* color) const {
    // The caller's colour is written only while filling is on; otherwise it stays untouched.
    if (color != NULL && fUseFill)
        *color = fFillColor;
    return fUseFill;
}

void BSlider::SetBarThickness(float thickness) {
    // Three pixels is the least that leaves one row of colour between the two bevel lines.
    fBarThickness = std::max(3.0f, std::round(thickness));
    Invalidate();
}

float BSlider::BarThickness() const {
    return fBarThickness;
}

const char* BSlider::UpdateText() const {
    return NULL;
}

void BSlider::UserSetValue(int32 value) {
    const int32 old = Value();
    // The comparison uses the value after SetValue has clamped it, so pushing past a limit sends
    // no message. During a drag this runs on every move, and the receiver hears of each new value
    // before the final Invoke.
    SetValue(value);
    if (Value() != old && fModificationMessage != NULL)
        InvokeNotify(fModificationMessage.get(), B_CONTROL_MODIFIED);
}
