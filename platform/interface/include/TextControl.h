// BTextControl: a label and a one-line text field, sent as a control.
//
// The field is a BTextView child (TextView()) that owns the keyboard focus
// and the Tab navigation in the control's place: the control hands its
// B_NAVIGABLE flag to the field. The control is invoked when Enter is
// pressed in the field and when the field loses the focus with a text the
// user changed since the last invocation; every edit the user makes sends
// the modification message first.
#pragma once

#include <Control.h>

#include <memory>

class BTextView;

namespace BPrivate {
class TextInput;
}

class BTextControl : public BControl {
public:
    // Takes the message.
    BTextControl(BRect frame, const char* name, const char* label, const char* text,
                 BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void FrameResized(float width, float height) override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;
    void SetEnabled(bool enabled) override;
    void SetLabel(const char* label) override;
    void GetPreferredSize(float* width, float* height) override;
    void ResizeToPreferred() override;

    // Sets the field's text without sending the modification message.
    virtual void SetText(const char* text);
    const char* Text() const;

    // Sent (through the control's target) on each edit the user makes;
    // takes the message, NULL stops it.
    virtual void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const;

    virtual void SetAlignment(alignment label, alignment text);
    void GetAlignment(alignment* label, alignment* text) const;
    // The x where the field starts, in the control's coordinates.
    virtual void SetDivider(float position);
    float Divider() const;

    // The field, owned by the control.
    BTextView* TextView() const;

private:
    friend class BPrivate::TextInput;

    void LayoutField();
    BRect FieldFrame() const;
    // From the field: the user changed the text.
    void TextEdited();
    // From the field: Enter (always) or the focus leaving (when changed).
    void Commit(bool always);

    BPrivate::TextInput* fField; // a child view, owned by the view tree
    std::unique_ptr<BMessage> fModificationMessage;
    float fDivider;
    alignment fLabelAlignment;
    bool fChanged; // edited since the last invocation
    bool fSettingText;
    bool fNavigable; // the flags asked for B_NAVIGABLE
};
