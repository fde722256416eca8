// KLabelView: one line of text with margins and an alignment (status and
// warning lines of the tool windows).
//
// The text position is computed by update() whenever the label, the margins,
// the alignment or the size change; a label too long for the view always
// starts at the left margin and is cut at the right, never at the left.
// Setting an alignment makes the view follow its resizes.
#pragma once

#include <View.h>

#include <string>

class KLabelView : public BView {
public:
    KLabelView(BRect frame, const char* name, const char* label,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = 0);
    ~KLabelView() override;

    // NULL empties the label.
    virtual void SetLabel(const char* label);
    virtual void SetMarging(float left, float right);
    virtual void SetAlignment(alignment align);
    alignment Alignment() const { return fAlignment; }

    const char* Label() const { return fLabel.c_str(); }
    // Where the label is drawn: the pen's x and the baseline.
    float TextX() const { return fTextX; }
    float Baseline() const { return fBaseline; }

    // Recomputes the text position; draws at once or invalidates.
    void update(bool drawNow);

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;
    // The label's width with both margins, and one and a half lines.
    void GetPreferredSize(float* width, float* height) override;

private:
    std::string fLabel;
    float fLeftMargin;
    float fRightMargin;
    float fTextX;
    float fBaseline;
    alignment fAlignment;
};
