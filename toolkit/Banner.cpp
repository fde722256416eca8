/*
 * Scrolls a line of text from right to left over a background of LCD-like rows. SetText renders
 * the text once into a bitmap, so a step only has to copy it. While the view is attached, a
 * KBannerPulse thread calls Pulse, which moves fPosition, the text's left edge, by the time
 * elapsed and invalidates the strip concerned; DrawOffscreen then composes rows, text and edges.
 */
#include "Banner.h"

#include "BannerPulse.h"

#include <Bitmap.h>
#include <Message.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr bigtime_t kDefaultInterval = 40000;
constexpr bigtime_t kStepPeriod = 40000;
constexpr float kDefaultSpeed = -2;
constexpr float kShadowTint = 1.295f;
constexpr float kLineTint = 1.147f;

} // namespace

// The text starts just beyond the right edge: a frame from 0 to 99 has a width of 99, so fPosition
// begins at 100.
KBanner::KBanner(BRect frame, const char* name, const char* text, bool upperCase,
                 bigtime_t interval, uint32 resizingMode, uint32 flags)
    : KDblBuffView(frame, name, resizingMode, flags), fPosition(frame.Width() + 1), fTextWidth(0),
      fSpeed(kDefaultSpeed), fUpperCase(upperCase), fPaused(false), fLastStep(0),
      fInterval(interval > 0 ? interval : kDefaultInterval) {
    SetText(text);
}

KBanner::KBanner(BMessage* archive)
    : KDblBuffView(BRect(0, 0, 99, 19), "banner", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      fPosition(0), fTextWidth(0), fSpeed(kDefaultSpeed), fUpperCase(false), fPaused(false),
      fLastStep(0), fInterval(kDefaultInterval) {
    if (archive != nullptr) {
        archive->FindBool("banner:uppercase", &fUpperCase);
        int64 interval = 0;
        // A missing, zero or negative interval leaves the default in place.
        if (archive->FindInt64("banner:interval", &interval) == B_OK && interval > 0)
            fInterval = interval;
    }
    fPosition = Bounds().Width() + 1;
}

KBanner::~KBanner() {
    // First: the pulse thread calls into this view.
    fPulse.reset();
}

BArchivable* KBanner::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "KBanner"))
        return nullptr;
    return new KBanner(archive);
}

status_t KBanner::Archive(BMessage* archive, bool deep) const {
    status_t status = KDblBuffView::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddBool("banner:uppercase", fUpperCase);
    if (status == B_OK)
        status = archive->AddInt64("banner:interval", fInterval);
    return status;
}

void KBanner::AttachedToWindow() {
    KDblBuffView::AttachedToWindow();
    SetLowColor(kLowColor);
    // The clock starts here, so time spent before attachment does not move the text.
    fLastStep = system_time();
    fPulse = std::make_unique<KBannerPulse>(this, fInterval);
    // Passed on before Start, so a banner paused while detached begins paused.
    fPulse->Pause(fPaused);
    fPulse->Start();
}

void KBanner::DetachedFromWindow() {
    // This joins the pulse thread, which may be waiting for this window's lock; its attempt times
    // out, so the join can finish.
    fPulse.reset();
    KDblBuffView::DetachedFromWindow();
}

void KBanner::Pause(bool pause) {
    fPaused = pause;
    if (fPulse != nullptr)
        fPulse->Pause(pause);
    // Restarting the clock keeps the time spent paused from turning into a jump.
    fLastStep = system_time();
}

void KBanner::SetText(const char* text) {
    std::string value = text != nullptr ? text : "";
    if (fUpperCase) {
        for (char& c : value)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    fText = value.c_str();
    RenderText();
    InvalidateBuffer(Bounds());
}

void KBanner::RenderText() {
    fTextBitmap.reset();
    fTextWidth = StringWidth(fText.String());
    font_height height;
    GetFontHeight(&height);
    // The 2 extra pixels each way make room for the shadow, which is drawn 2 pixels right of and
    // below the text.
    const float w = std::ceil(fTextWidth) + 2;
    const float h = std::ceil(height.ascent + height.descent) + 2;
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, w, h), B_RGB32, true);
    // Without a bitmap the banner goes on scrolling, and DrawOffscreen leaves the text out.
    if (!bitmap->IsValid())
        return;
    auto* view = new BView(bitmap->Bounds(), "text", B_FOLLOW_ALL, B_WILL_DRAW);
    bitmap->AddChild(view);
    if (bitmap->Lock()) {
        // The background stays transparent so that the rows show through between the letters when
        // the bitmap is drawn with B_OP_OVER.
        view->SetHighColor(B_TRANSPARENT_COLOR);
        view->FillRect(bitmap->Bounds());
        view->SetDrawingMode(B_OP_OVER);
        view->SetHighColor(tint_color(kLowColor, kShadowTint));
        view->DrawString(fText.String(), BPoint(2, height.ascent + 2));
        view->SetHighColor(kHighColor);
        view->DrawString(fText.String(), BPoint(0, height.ascent));
        // Drawing commands are buffered; Sync waits until they have reached the bitmap.
        view->Sync();
        bitmap->Unlock();
    }
    fTextBitmap = std::move(bitmap);
}

void KBanner::Pulse() {
    const bigtime_t now = system_time();
    if (fPaused) {
        fLastStep = now;
        return;
    }
    // Only whole periods count, and the rest stays in fLastStep for the next call. After 100000
    // microseconds, 2 periods move the text by -4 pixels at the default speed and 20000
    // microseconds carry over.
    const bigtime_t periods = (now - fLastStep) / kStepPeriod;
    if (periods <= 0)
        return;
    fLastStep += periods * kStepPeriod;
    const float old = fPosition;
    fPosition += fSpeed * static_cast<float>(periods);
    // The text has left on the left side. The position is already reset when EndOfText runs, and
    // the whole view is redrawn because the text has moved from one side to the other.
    if (fPosition + fTextWidth < 0) {
        fPosition = Bounds().Width() + 1;
        EndOfText();
        InvalidateBuffer(Bounds());
        return;
    }
    // Only the strip the text covered before or covers now.
    const BRect b = Bounds();
    const float left = std::min(old, fPosition);
    // The 2 takes in the shadow. A text 30 wide moving from 50 to 46 invalidates 46 to 82.
    const float right = std::max(old, fPosition) + fTextWidth + 2;
    InvalidateBuffer(BRect(std::max(b.left, std::floor(left)), b.top,
                           std::min(b.right, std::ceil(right)), b.bottom));
}

void KBanner::EndOfText() {}

void KBanner::DrawOffscreen(BView* offscreen, BRect rect) {
    const BRect b = Bounds();
    // Lines of the low colour and its tint, like an LCD's rows.
    const rgb_color dark = tint_color(kLowColor, kLineTint);
    for (float y = std::floor(rect.top); y <= rect.bottom; y++) {
        // The parity of the view's own row number picks the colour, so a partial redraw continues
        // the same pattern.
        offscreen->SetHighColor(static_cast<int32>(y) % 2 == 0 ? kLowColor : dark);
        offscreen->StrokeLine(BPoint(rect.left, y), BPoint(rect.right, y));
    }
    if (fTextBitmap != nullptr) {
        const BRect tb = fTextBitmap->Bounds();
        const float top = std::floor((b.Height() - tb.Height()) / 2);
        BRect destination(fPosition, top, fPosition + tb.Width(), top + tb.Height());
        destination.OffsetTo(std::floor(destination.left), destination.top);
        const BRect visible = destination & rect;
        if (visible.IsValid()) {
            // The visible piece in the bitmap's coordinates: with the text at -10, view column 0
            // shows bitmap column 10.
            BRect source = visible;
            source.OffsetBy(-destination.left, -destination.top);
            offscreen->SetDrawingMode(B_OP_OVER);
            offscreen->DrawBitmap(fTextBitmap.get(), source, visible);
            offscreen->SetDrawingMode(B_OP_COPY);
        }
    }
    // A shadow under the top edge, lightening line by line, and a bevel.
    for (int32 i = 0; i < 4; i++) {
        // From the first line to the fourth, the grey rises through 0, 7, 14 and 21 while the
        // alpha falls through 160, 120, 80 and 40.
        const uint8 v = static_cast<uint8>(7 * i);
        offscreen->SetHighColor(v, v, v, static_cast<uint8>(160 - 40 * i));
        offscreen->SetDrawingMode(B_OP_ALPHA);
        offscreen->StrokeLine(BPoint(b.left, b.top + i), BPoint(b.right, b.top + i));
    }
    offscreen->SetDrawingMode(B_OP_COPY);
    // Tints above 1 darken and those below 1 lighten, so the left edge is dark and the right and
    // bottom edges are light.
    offscreen->SetHighColor(tint_color(kLowColor, 1.5f));
    offscreen->StrokeLine(b.LeftTop(), b.LeftBottom());
    offscreen->SetHighColor(tint_color(kLowColor, 0.6f));
    offscreen->StrokeLine(b.RightTop(), b.RightBottom());
    offscreen->StrokeLine(b.LeftBottom(), b.RightBottom());
}
