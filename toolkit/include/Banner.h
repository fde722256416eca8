// KBanner: a one-line text that scrolls from right to left over an LCD-like
// background, double-buffered.
//
// A KBannerPulse thread steps it while it is in a window: started when the
// banner is attached, stopped and joined when it is detached or destroyed.
// Each step moves the text by the periods of 40 ms that really passed, so a
// late step does not slow the text down.
#pragma once

#include "DblBuffView.h"

#include <String.h>

#include <memory>

class BBitmap;
class KBannerPulse;

class KBanner : public KDblBuffView {
public:
    KBanner(BRect frame, const char* name, const char* text, bool upperCase = false,
            bigtime_t interval = 40000, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW);
    // From "banner:uppercase" (bool) and "banner:interval" (int64, µs).
    explicit KBanner(BMessage* archive);
    ~KBanner() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Pulse() override;

    void SetText(const char* text);
    const char* Text() const { return fText.String(); }
    float TextWidth() const { return fTextWidth; }
    // The left of the text, in view coordinates.
    float Position() const { return fPosition; }
    void Pause(bool pause);
    bool IsPaused() const { return fPaused; }
    bigtime_t Interval() const { return fInterval; }

    static constexpr rgb_color kLowColor = {132, 150, 116, 255};
    static constexpr rgb_color kHighColor = {60, 62, 68, 255};

protected:
    // The text has left the view on the left and starts again at the right.
    virtual void EndOfText();
    void DrawOffscreen(BView* offscreen, BRect rect) override;

private:
    void RenderText();

    float fPosition;
    BString fText;
    float fTextWidth;
    std::unique_ptr<KBannerPulse> fPulse;
    std::unique_ptr<BBitmap> fTextBitmap; // the text drawn once, with its shadow
    float fSpeed;                         // pixels per 40 ms, negative: leftwards
    bool fUpperCase;
    bool fPaused;
    bigtime_t fLastStep;
    bigtime_t fInterval;
};
