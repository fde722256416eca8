/*
 * Combines a label with an editable text field that is a child view of its own. The control draws
 * the label and the bevel around the field, while the text, its alignment and the keyboard focus
 * live in the field. FieldFrame computes the field's place from the divider and the font, and
 * LayoutField applies it whenever the size or the divider changes. Edits come in through
 * TextEdited, which sends the modification message, and Commit sends the control's own message
 * when the text has changed since the last commit.
 */
#include "TextControl.h"

#include <TextInput.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

float line_height_of(const BView* view) {
    font_height height;
    view->GetFontHeight(&height);
    return std::ceil(height.ascent + height.descent + height.leading);
}

} // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
                           BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags & ~B_NAVIGABLE), fField(NULL),
      fDivider(0), fLabelAlignment(B_ALIGN_LEFT), fChanged(false), fSettingText(false),
      fNavigable((flags & B_NAVIGABLE) != 0) {
    if (label != NULL && label[0] != '\0')
        fDivider = std::ceil(StringWidth(label)) + 6;
    fField = new BPrivate::TextInput(FieldFrame(), this, B_WILL_DRAW | (flags & B_NAVIGABLE));
    AddChild(fField);
    SetText(text);
}

BTextControl::~BTextControl() = default;

void BTextControl::AttachedToWindow() {
    BControl::AttachedToWindow();
    // SetEnabled leaves the field's colours alone while there is no window, so it is run again now
    // that one exists.
    SetEnabled(IsEnabled());
    const rgb_color field = IsEnabled() ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
                                        : tint_color(ViewColor(), B_LIGHTEN_1_TINT);
    fField->SetViewColor(field);
    fField->SetLowColor(field);
}

BRect BTextControl::FieldFrame() const {
    const BRect bounds = Bounds();
    const float lineHeight = line_height_of(this);
    // Centres the text line plus 2 pixels of bevel above and below. With bounds of height 22 and a
    // line height of 15 this is (23 - 19) / 2 = 2, so the field covers rows 4 to 18 and the bevel
    // rows 2 to 20.
    const float top = std::max(0.0f, std::floor((bounds.Height() + 1 - (lineHeight + 4)) / 2));
    const float left = std::min(fDivider, std::max(0.0f, bounds.right - 6));
    // The limits here and on the divider above keep the field at least one pixel wide, even when
    // the divider lies beyond the right edge.
    return BRect(left + 2, top + 2, std::max(left + 3, bounds.right - 2), top + 2 + lineHeight - 1);
}

void BTextControl::LayoutField() {
    if (fField == NULL)
        return;
    const BRect frame = FieldFrame();
    fField->MoveTo(frame.LeftTop());
    fField->ResizeTo(frame.Width(), frame.Height());
}

void BTextControl::Draw(BRect updateRect) {
    (void)updateRect;
    const BRect field = FieldFrame();
    if (const char* label = Label()) {
        font_height height;
        GetFontHeight(&height);
        const float width = StringWidth(label);
        float x = 0;
        if (fLabelAlignment == B_ALIGN_RIGHT)
            x = std::max(0.0f, fDivider - width - 4);
        else if (fLabelAlignment == B_ALIGN_CENTER)
            x = std::max(0.0f, std::floor((fDivider - width) / 2));
        SetHighColor(LabelColor());
        SetLowColor(ViewColor());
        // The baseline is measured from the field's top, so the label stays beside the field when
        // the view is taller than one line.
        DrawString(label, BPoint(x, field.top + std::ceil(height.ascent)));
    }
    // A sunken bevel; the focus mark replaces its inner line.
    const BRect outer = field.InsetByCopy(-2, -2);
    const BRect inner = field.InsetByCopy(-1, -1);
    const rgb_color base = ViewColor();
    // The mark also depends on the window being active, which is why WindowActivated invalidates
    // the control.
    const bool focused = fField->IsFocus() && Window() != NULL && Window()->IsActive();
    BeginLineArray(8);
    const rgb_color shadow = tint_color(base, B_DARKEN_1_TINT);
    const rgb_color light = tint_color(base, B_LIGHTEN_MAX_TINT);
    AddLine(outer.LeftBottom(), outer.LeftTop(), shadow);
    AddLine(outer.LeftTop(), outer.RightTop(), shadow);
    // Starts one pixel down so that the light line does not paint over the shadow in the corner.
    AddLine(outer.RightTop() + BPoint(0, 1), outer.RightBottom(), light);
    AddLine(outer.RightBottom(), outer.LeftBottom() + BPoint(1, 0), light);
    const rgb_color edge = focused       ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
                           : IsEnabled() ? tint_color(base, B_DARKEN_4_TINT)
                                         : tint_color(base, B_DARKEN_2_TINT);
    const rgb_color edgeLight = focused ? edge : tint_color(base, B_NO_TINT);
    AddLine(inner.LeftBottom(), inner.LeftTop(), edge);
    AddLine(inner.LeftTop(), inner.RightTop(), edge);
    AddLine(inner.RightTop() + BPoint(0, 1), inner.RightBottom(), edgeLight);
    AddLine(inner.RightBottom(), inner.LeftBottom() + BPoint(1, 0), edgeLight);
    EndLineArray();
}

void BTextControl::MouseDown(BPoint where) {
    (void)where;
    if (IsEnabled())
        fField->MakeFocus(true);
}

void BTextControl::FrameResized(float width, float height) {
    BControl::FrameResized(width, height);
    LayoutField();
    Invalidate();
}

void BTextControl::MakeFocus(bool focus) {
    // Focus is handed on to the field, which is the part that takes the typing.
    fField->MakeFocus(focus);
}

void BTextControl::WindowActivated(bool active) {
    BControl::WindowActivated(active);
    Invalidate();
}

void BTextControl::SetEnabled(bool enabled) {
    // The field gives up the focus before it stops being editable, so a disabled control does not
    // keep the keyboard.
    if (!enabled && fField->IsFocus())
        fField->MakeFocus(false);
    BControl::SetEnabled(enabled);
    fField->MakeEditable(enabled);
    fField->MakeSelectable(enabled);
    const uint32 flags = fField->Flags();
    // The control's navigable flag went to the field; a disabled one is skipped.
    if (enabled && (flags & B_NAVIGABLE) == 0 && fNavigable)
        fField->SetFlags(flags | B_NAVIGABLE);
    else if (!enabled)
        fField->SetFlags(flags & ~B_NAVIGABLE);
    // Disabled colours are tints of ViewColor(), which is settled only once the control is in a
    // window; AttachedToWindow repeats the call for that reason.
    if (Window() != NULL) {
        const rgb_color field = enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
                                        : tint_color(ViewColor(), B_LIGHTEN_1_TINT);
        fField->SetViewColor(field);
        fField->SetLowColor(field);
        rgb_color text =
            enabled ? make_color(0, 0, 0) : tint_color(ViewColor(), B_DISABLED_LABEL_TINT);
        fField->SetFontAndColor(NULL, B_FONT_ALL, &text);
        fField->Invalidate();
    }
    Invalidate();
}

void BTextControl::SetLabel(const char* label) {
    BControl::SetLabel(label);
    Invalidate();
}

void BTextControl::GetPreferredSize(float* width, float* height) {
    const float lineHeight = line_height_of(this);
    if (width != NULL) {
        const float labelWidth = Label() != NULL ? std::ceil(StringWidth(Label())) + 6 : 0;
        *width = std::max(Bounds().Width(), std::max(fDivider, labelWidth) + 40);
    }
    if (height != NULL)
        *height = lineHeight + 4 + 1;
}

void BTextControl::ResizeToPreferred() {
    BControl::ResizeToPreferred();
    // Places the field at once for the new size instead of relying on FrameResized.
    LayoutField();
}

void BTextControl::SetText(const char* text) {
    // While this is set TextEdited returns at once, so text set by the program sends no
    // modification message. fChanged is cleared afterwards, and Commit(false) has nothing to send
    // until the next edit.
    fSettingText = true;
    fField->SetText(text);
    fSettingText = false;
    fChanged = false;
}

const char* BTextControl::Text() const {
    return fField->Text();
}

void BTextControl::SetModificationMessage(BMessage* message) {
    // The control takes ownership and the previous message is deleted. NULL turns the
    // notifications off.
    fModificationMessage.reset(message);
}

BMessage* BTextControl::ModificationMessage() const {
    return fModificationMessage.get();
}

void BTextControl::SetAlignment(alignment label, alignment text) {
    fLabelAlignment = label;
    fField->SetAlignment(text);
    Invalidate();
}

void BTextControl::GetAlignment(alignment* label, alignment* text) const {
    if (label != NULL)
        *label = fLabelAlignment;
    if (text != NULL)
        *text = fField->Alignment();
}

void BTextControl::SetDivider(float position) {
    // Negative positions become 0; a position too far right is stored as given, and FieldFrame
    // limits it when the field is placed.
    fDivider = std::max(0.0f, position);
    LayoutField();
    Invalidate();
}

float BTextControl::Divider() const {
    return fDivider;
}

BTextView* BTextControl::TextView() const {
    return fField;
}

// Handles an edit by the user: marks the text as changed for a later Commit and sends the
// modification message if there is one.
void BTextControl::TextEdited() {
    if (fSettingText)
        return;
    fChanged = true;
    if (fModificationMessage != NULL)
        Invoke(fModificationMessage.get());
}

// Sends the control's message if the text has changed, or in any case when always is true.
void BTextControl::Commit(bool always) {
    if (!always && !fChanged)
        return;
    // Cleared before the message goes out, so a Commit(false) reached from within Invoke does not
    // send it a second time.
    fChanged = false;
    Invoke();
}
