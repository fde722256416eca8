/*
 * Gives controls their common base: a view that is also an invoker and holds a label, a value, and
 * enabled and tracking states. The setters for label, value and enabled state return early when
 * nothing changes and otherwise ask for a redraw; subclasses draw with the label and focus helpers
 * found here. A user action calls SetValue first and Invoke second, because Invoke copies the
 * current value into the message it sends. Archive writes what differs from the defaults, and the
 * message constructor starts from those same defaults.
 */
#include <Control.h>

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <cmath>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, NULL, NULL),
      fLabel(label != NULL ? label : ""), fHasLabel(label != NULL), fValue(B_CONTROL_OFF),
      fEnabled(true), fTracking(false), fNavigable((flags & B_NAVIGABLE) != 0) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
}

// Flags() can be read here because the BView base has already been built from the archive.
BControl::BControl(BMessage* archive)
    : BView(archive), BInvoker(), fHasLabel(false), fValue(B_CONTROL_OFF), fEnabled(true),
      fTracking(false), fNavigable((Flags() & B_NAVIGABLE) != 0) {
    if (archive == NULL)
        return;
    const char* label = NULL;
    if (archive->FindString("_label", &label) == B_OK && label != NULL) {
        fLabel = label;
        fHasLabel = true;
    }
    // Archive leaves "_val" out when the value is B_CONTROL_OFF, so a missing field is normal and
    // needs no check.
    archive->FindInt32("_val", &fValue);
    bool disabled = false;
    if (archive->FindBool("_disable", &disabled) == B_OK && disabled)
        SetEnabled(false);
    BMessage message;
    if (archive->FindMessage("_msg", &message) == B_OK)
        SetMessage(new BMessage(message));
}

BControl::~BControl() = default;

BArchivable* BControl::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BControl"))
        return NULL;
    return new BControl(archive);
}

status_t BControl::Archive(BMessage* archive, bool deep) const {
    status_t status = BView::Archive(archive, deep);
    if (status != B_OK)
        return status;
    if (fHasLabel)
        status = archive->AddString("_label", fLabel.c_str());
    if (status == B_OK && fValue != B_CONTROL_OFF)
        status = archive->AddInt32("_val", fValue);
    if (status == B_OK && !fEnabled)
        status = archive->AddBool("_disable", true);
    if (status == B_OK && Message() != NULL)
        status = archive->AddMessage("_msg", Message());
    return status;
}

void BControl::AttachedToWindow() {
    // A control nobody aimed sends to its window.
    if (!Messenger().IsValid())
        SetTarget(Window());
    if (Parent() != NULL) {
        rgb_color color = Parent()->ViewColor();
        if (color != B_TRANSPARENT_COLOR) {
            SetViewColor(color);
            SetLowColor(color);
        }
    }
    BView::AttachedToWindow();
}

void BControl::DetachedFromWindow() {
    // The release that would end a drag may not reach a detached view. A leftover flag would make
    // the first mouse move in the next window act as part of a drag.
    fTracking = false;
    BView::DetachedFromWindow();
}

void BControl::MakeFocus(bool focus) {
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    // The focus mark is part of the control's own drawing, so gaining or losing focus needs a
    // redraw.
    Invalidate();
}

void BControl::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled() && IsFocus()) {
        // Toggling comes before Invoke so that "be:value" holds the new state. BButton overrides
        // this method because it presses and releases instead of toggling.
        SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
        Invoke();
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BControl::MouseDown(BPoint where) {
    BView::MouseDown(where);
}

void BControl::MouseUp(BPoint where) {
    BView::MouseUp(where);
}

void BControl::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    BView::MouseMoved(where, transit, dragMessage);
}

void BControl::WindowActivated(bool active) {
    // ShowsFocus also depends on the window being active, so the focused control has to redraw
    // when that changes.
    if (IsFocus())
        Invalidate();
    BView::WindowActivated(active);
}

void BControl::MessageReceived(BMessage* message) {
    BView::MessageReceived(message);
}

void BControl::SetLabel(const char* label) {
    const bool hasLabel = label != NULL;
    // Working from a copy lets a caller pass the pointer that Label() returned. NULL and an empty
    // string hold the same text but differ in fHasLabel, so going from one to the other counts as
    // a change.
    const std::string text = hasLabel ? label : "";
    if (hasLabel == fHasLabel && text == fLabel)
        return;
    fLabel = text;
    fHasLabel = hasLabel;
    Invalidate();
}

const char* BControl::Label() const {
    return fHasLabel ? fLabel.c_str() : NULL;
}

void BControl::SetValue(int32 value) {
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
}

int32 BControl::Value() const {
    return fValue;
}

// Leaves the screen as it was; a caller that wants the new value shown has to invalidate the view
// itself.
void BControl::SetValueNoUpdate(int32 value) {
    fValue = value;
}

void BControl::SetEnabled(bool enabled) {
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    // A disabled control is skipped by keyboard navigation.
    if (!enabled) {
        // Remembers whether the control was navigable at this moment, so enabling it does not add
        // the flag to one that never had it. The early return above matters here: a second disable
        // would read the flag already removed and lose it. Focus given up here is not restored on
        // enabling.
        fNavigable = (Flags() & B_NAVIGABLE) != 0;
        SetFlags(Flags() & ~B_NAVIGABLE);
        if (IsFocus())
            MakeFocus(false);
    } else if (fNavigable)
        SetFlags(Flags() | B_NAVIGABLE);
    Invalidate();
}

bool BControl::IsEnabled() const {
    return fEnabled;
}

status_t BControl::Invoke(BMessage* message) {
    bool notify = false;
    const uint32 kind = InvokeKind(&notify);
    BMessage* source = message != NULL ? message : BInvoker::Message();
    if (source == NULL)
        return B_BAD_VALUE;
    // The fields go into a copy, so the stored or passed message stays unchanged and can be sent
    // again. The Set calls replace fields of the same name instead of adding a second entry. With
    // neither a passed nor a stored message, nothing is sent.
    BMessage copy(*source);
    copy.SetInt64("when", system_time());
    copy.SetPointer("source", this);
    copy.SetInt32("be:value", fValue);
    if (notify)
        copy.SetInt32("be:notify", static_cast<int32>(kind));
    return BInvoker::Invoke(&copy);
}

void BControl::GetPreferredSize(float* width, float* height) {
    font_height metrics;
    GetFontHeight(&metrics);
    const float textHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
    if (width != NULL)
        *width = fHasLabel ? std::ceil(StringWidth(fLabel.c_str())) + 8.0f : 8.0f;
    if (height != NULL)
        *height = textHeight + 4.0f;
}

void BControl::ResizeToPreferred() {
    float width = 0;
    float height = 0;
    // An override of GetPreferredSize in a subclass is used here, so a subclass need not replace
    // this method as well.
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

bool BControl::IsTracking() const {
    return fTracking;
}

void BControl::SetTracking(bool tracking) {
    fTracking = tracking;
}

bool BControl::ShowsFocus() const {
    return IsFocus() && Window() != NULL && Window()->IsActive() && fEnabled;
}

void BControl::DrawFocusRing(BRect rect) {
    // Saving the state keeps the caller's colour and pen size intact.
    PushState();
    SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    SetPenSize(1.0f);
    StrokeRect(rect);
    PopState();
}

rgb_color BControl::LabelColor() const {
    const rgb_color text = ui_color(B_CONTROL_TEXT_COLOR);
    if (fEnabled)
        return text;
    // Disabled text sits between the text colour and the background.
    const rgb_color back = ViewColor();
    // One part text to two parts background: text 0 on background 216 gives 432 / 3 = 144. The
    // sums are computed as int, so they do not overflow, and the result stays within 0 to 255.
    return make_color(static_cast<uint8>((text.red + back.red * 2) / 3),
                      static_cast<uint8>((text.green + back.green * 2) / 3),
                      static_cast<uint8>((text.blue + back.blue * 2) / 3));
}

void BControl::DrawLabelBesideMark(float left, BRect mark) {
    const char* label = Label();
    if (label == NULL) {
        if (ShowsFocus()) {
            // With no text to underline, the focus ring goes around the mark, one pixel outside
            // it. The rectangle is a copy, so the caller's stays as it was.
            mark.InsetBy(-1, -1);
            DrawFocusRing(mark);
        }
        return;
    }
    font_height metrics;
    GetFontHeight(&metrics);
    const BRect bounds = Bounds();
    // Centres the text line and yields its baseline: height 17, ascent 10 and descent 3 give 2 +
    // 10 = 12. The focus line below is drawn two pixels under it.
    const float y = std::floor(
        bounds.top + (bounds.Height() - metrics.ascent - metrics.descent) / 2.0f + metrics.ascent);
    SetHighColor(LabelColor());
    DrawString(label, BPoint(left, y));
    if (ShowsFocus()) {
        SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
        StrokeLine(BPoint(left, y + 2), BPoint(left + std::ceil(StringWidth(label)), y + 2));
    }
}
