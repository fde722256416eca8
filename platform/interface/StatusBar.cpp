/*
 * Shows progress as a filled bar under one line of text, with a label and text on the left and a
 * second pair on the right. The bar can be driven by direct calls or by messages: MessageReceived
 * unpacks a message and hands its values to Update or Reset. Those methods change the stored
 * strings and numbers and invalidate the view, and Draw later paints from that state. SetValue
 * keeps the current value between zero and the maximum, so a change to either number has to pass
 * through it.
 */
#include <StatusBar.h>

#include <Message.h>

#include <algorithm>
#include <cmath>

BStatusBar::BStatusBar(BRect frame, const char* name, const char* label, const char* trailingLabel)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS),
      fLabel(label != NULL ? label : ""),
      fTrailingLabel(trailingLabel != NULL ? trailingLabel : ""), fMax(100.0f), fCurrent(0.0f),
      fBarHeight(16.0f), fBarColor(make_color(50, 150, 255)) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
}

BStatusBar::~BStatusBar() = default;

// Takes over the parent's colour so that the bar's background blends in. A transparent parent has
// no colour to copy, and then the panel colour set by the constructor stays.
void BStatusBar::AttachedToWindow() {
    if (Parent() != NULL && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(ViewColor());
    }
    BView::AttachedToWindow();
}

// The 3 extra pixels separate the text from the bar. An ascent of 9.3 and a descent of 2.4 give 12
// + 3 = 15.
float BStatusBar::TextLineHeight() const {
    font_height metrics;
    GetFontHeight(&metrics);
    return std::ceil(metrics.ascent + metrics.descent) + 3.0f;
}

BRect BStatusBar::BarFrame() const {
    const BRect bounds = Bounds();
    const float top = bounds.top + TextLineHeight();
    // BRect edges are inclusive, hence the -1: a 16 pixel bar starting at 15 ends at 30. In a view
    // too short for the text line the bottom falls above the top, and Draw tests for that invalid
    // frame.
    return BRect(bounds.left, top, bounds.right, std::min(bounds.bottom, top + fBarHeight - 1));
}

void BStatusBar::Draw(BRect) {
    const rgb_color base = ViewColor();
    const BRect bounds = Bounds();
    SetHighColor(base);
    // The whole view is cleared, so text that has become shorter leaves no remains behind.
    FillRect(bounds);

    font_height metrics;
    GetFontHeight(&metrics);
    const float y = bounds.top + std::ceil(metrics.ascent);
    SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
    float x = bounds.left;
    if (!fLabel.empty()) {
        DrawString(fLabel.c_str(), BPoint(x, y));
        x += std::ceil(StringWidth(fLabel.c_str())) + 4;
    }
    if (!fText.empty())
        DrawString(fText.c_str(), BPoint(x, y));
    // This is the edge just past the last pixel, so subtracting a string's width gives its
    // starting point. The trailing label takes the far right and the trailing text goes to its
    // left.
    float right = bounds.right + 1;
    if (!fTrailingLabel.empty()) {
        right -= std::ceil(StringWidth(fTrailingLabel.c_str()));
        DrawString(fTrailingLabel.c_str(), BPoint(right, y));
        right -= 4;
    }
    if (!fTrailingText.empty())
        DrawString(fTrailingText.c_str(),
                   BPoint(right - std::ceil(StringWidth(fTrailingText.c_str())), y));

    BRect bar = BarFrame();
    if (!bar.IsValid())
        return;
    // Sunken well, then the filled part.
    BeginLineArray(4);
    AddLine(bar.LeftBottom(), bar.LeftTop(), tint_color(base, B_DARKEN_2_TINT));
    AddLine(bar.LeftTop(), bar.RightTop(), tint_color(base, B_DARKEN_2_TINT));
    AddLine(bar.RightTop(), bar.RightBottom(), tint_color(base, B_LIGHTEN_MAX_TINT));
    AddLine(bar.RightBottom(), bar.LeftBottom(), tint_color(base, B_LIGHTEN_MAX_TINT));
    EndLineArray();
    bar.InsetBy(1, 1);
    if (!bar.IsValid())
        return;
    SetHighColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    FillRect(bar);
    // A maximum of zero must not reach the division below.
    if (fMax > 0 && fCurrent > 0) {
        const float fraction = std::min(1.0f, fCurrent / fMax);
        // Width() is right minus left, so the pixel count needs the +1. An inner bar from 1 to 198
        // has 198 pixels; at 25 of 100 that is 49.5, rounded to 50, and the fill covers 1 to 50.
        const float width = std::round((bar.Width() + 1) * fraction);
        if (width >= 1) {
            SetHighColor(fBarColor);
            FillRect(BRect(bar.left, bar.top, bar.left + width - 1, bar.bottom));
        }
    }
}

void BStatusBar::FrameResized(float width, float height) {
    Invalidate();
    BView::FrameResized(width, height);
}

void BStatusBar::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_UPDATE_STATUS_BAR: {
        float delta = 0;
        // A message without this field leaves delta at 0, so it can change the texts alone. Absent
        // strings stay NULL, which Update takes as "keep the old one".
        message->FindFloat("delta", &delta);
        const char* text = NULL;
        const char* trailing = NULL;
        if (message->FindString("text", &text) != B_OK)
            text = NULL;
        if (message->FindString("trailing_text", &trailing) != B_OK)
            trailing = NULL;
        Update(delta, text, trailing);
        break;
    }
    case B_RESET_STATUS_BAR: {
        const char* label = NULL;
        const char* trailing = NULL;
        if (message->FindString("label", &label) != B_OK)
            label = NULL;
        if (message->FindString("trailing_label", &trailing) != B_OK)
            trailing = NULL;
        Reset(label, trailing);
        break;
    }
    default:
        BView::MessageReceived(message);
        break;
    }
}

// The width never drops below the present one. The height is one less than the pixel count, as
// view sizes are: 15 for the text and 16 for the bar give 30.
void BStatusBar::GetPreferredSize(float* width, float* height) {
    if (width != NULL) {
        *width = std::max(Bounds().Width(),
                          std::ceil(StringWidth(fLabel.c_str()) + StringWidth(fText.c_str()) +
                                    StringWidth(fTrailingText.c_str()) +
                                    StringWidth(fTrailingLabel.c_str())) +
                              12);
    }
    if (height != NULL)
        *height = TextLineHeight() + fBarHeight - 1;
}

void BStatusBar::SetBarColor(rgb_color color) {
    fBarColor = color;
    Invalidate();
}

rgb_color BStatusBar::BarColor() const {
    return fBarColor;
}

void BStatusBar::SetBarHeight(float height) {
    // Draw insets the bar by one pixel on each side, so 3 is the least height that still leaves a
    // row to fill.
    fBarHeight = std::max(3.0f, std::round(height));
    Invalidate();
}

float BStatusBar::BarHeight() const {
    return fBarHeight;
}

void BStatusBar::SetText(const char* text) {
    fText = text != NULL ? text : "";
    Invalidate();
}

const char* BStatusBar::Text() const {
    return fText.c_str();
}

void BStatusBar::SetTrailingText(const char* text) {
    fTrailingText = text != NULL ? text : "";
    Invalidate();
}

const char* BStatusBar::TrailingText() const {
    return fTrailingText.c_str();
}

const char* BStatusBar::Label() const {
    return fLabel.c_str();
}

const char* BStatusBar::TrailingLabel() const {
    return fTrailingLabel.c_str();
}

// A maximum that is not finite becomes 0. The current value is then clamped again: lowering the
// maximum from 100 to 50 turns a value of 80 into 50, and raising it later does not bring the 80
// back.
void BStatusBar::SetMaxValue(float max) {
    fMax = std::isfinite(max) ? max : 0.0f;
    SetValue(fCurrent);
    Invalidate();
}

float BStatusBar::MaxValue() const {
    return fMax;
}

float BStatusBar::CurrentValue() const {
    return fCurrent;
}

void BStatusBar::SetValue(float value) {
    if (!std::isfinite(value))
        return;
    // The inner max keeps the upper bound from going below the lower one, which std::clamp does
    // not allow. Nothing is redrawn here; Update and SetMaxValue invalidate after the call.
    fCurrent = std::clamp(value, 0.0f, std::max(0.0f, fMax));
}

void BStatusBar::Update(float delta, const char* text, const char* trailingText) {
    SetValue(fCurrent + delta);
    if (text != NULL)
        fText = text;
    if (trailingText != NULL)
        fTrailingText = trailingText;
    Invalidate();
}

// NULL clears a label here, whereas in Update NULL keeps the old text. Bar colour and height
// survive a reset.
void BStatusBar::Reset(const char* label, const char* trailingLabel) {
    fLabel = label != NULL ? label : "";
    fTrailingLabel = trailingLabel != NULL ? trailingLabel : "";
    fText.clear();
    fTrailingText.clear();
    fCurrent = 0.0f;
    fMax = 100.0f;
    Invalidate();
}
