// BStringView: a line of static text.
//
// The text is drawn in the view's font and high colour at the alignment
// asked for, vertically centred; text wider than the view is shortened with
// an ellipsis in the truncation mode (B_TRUNCATE_END unless set).
#pragma once

#include <View.h>

#include <string>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
                uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    explicit BStringView(BMessage* archive);
    ~BStringView() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void GetPreferredSize(float* width, float* height) override;
    void ResizeToPreferred() override;

    // The text is copied; NULL empties it.
    void SetText(const char* text);
    const char* Text() const;
    void SetAlignment(alignment flag);
    alignment Alignment() const;
    // One of the B_TRUNCATE_* modes of BFont.
    void SetTruncation(uint32 mode);
    uint32 Truncation() const;

private:
    std::string fText;
    alignment fAlignment;
    uint32 fTruncation;
};
