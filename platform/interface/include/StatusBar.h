// BStatusBar: a progress bar with a line of text above it.
//
// The text line holds the label and text at the left and the trailing text
// and trailing label at the right. The bar fills in the bar colour in
// proportion to the current value over the maximum; a maximum of 0 (or
// less) shows an empty bar. Another thread can drive it with
// B_UPDATE_STATUS_BAR and B_RESET_STATUS_BAR messages ("delta", "text",
// "trailing_text"; "label", "trailing_label").
#pragma once

#include <View.h>

#include <string>

enum : uint32 {
    B_UPDATE_STATUS_BAR = 'SBUP',
    B_RESET_STATUS_BAR = 'SBRS',
};

class BStatusBar : public BView {
public:
    BStatusBar(BRect frame, const char* name, const char* label = NULL,
               const char* trailingLabel = NULL);
    ~BStatusBar() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;
    void MessageReceived(BMessage* message) override;
    void GetPreferredSize(float* width, float* height) override;

    void SetBarColor(rgb_color color);
    rgb_color BarColor() const;
    void SetBarHeight(float height);
    float BarHeight() const;

    // Texts and labels are copied; NULL empties them.
    void SetText(const char* text);
    const char* Text() const;
    void SetTrailingText(const char* text);
    const char* TrailingText() const;
    const char* Label() const;
    const char* TrailingLabel() const;

    // Keeps the current value within the new maximum.
    void SetMaxValue(float max);
    float MaxValue() const;
    float CurrentValue() const;

    // Adds delta to the current value (kept within 0 and the maximum) and
    // sets the texts that are not NULL.
    virtual void Update(float delta, const char* text = NULL, const char* trailingText = NULL);
    // Back to 0 of 100 with empty texts and the given labels.
    virtual void Reset(const char* label = NULL, const char* trailingLabel = NULL);

private:
    float TextLineHeight() const;
    BRect BarFrame() const;
    void SetValue(float value);

    std::string fLabel;
    std::string fTrailingLabel;
    std::string fText;
    std::string fTrailingText;
    float fMax;
    float fCurrent;
    float fBarHeight;
    rgb_color fBarColor;
};
