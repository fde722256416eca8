// BBox: a border around a group of views, with a label in its top edge.
//
// The label is either text (drawn in the view's font) or a view of the
// caller's that the box adopts as its first child and keeps at its top
// left; setting one removes the other. The border's top line runs through
// the middle of the label.
#pragma once

#include <View.h>

#include <string>

class BBox : public BView {
public:
    BBox(BRect frame, const char* name = NULL, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
         uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
         border_style border = B_FANCY_BORDER);
    explicit BBox(BMessage* archive);
    ~BBox() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;
    void GetPreferredSize(float* width, float* height) override;

    virtual void SetBorder(border_style border);
    border_style Border() const;

    // Text label, copied; NULL removes the label (text or view).
    void SetLabel(const char* label);
    // Takes the view (deleting a previous label view); NULL removes it.
    status_t SetLabel(BView* viewLabel);
    // The text label, or NULL when there is none (or the label is a view).
    const char* Label() const;
    // The label view (owned by the box as its child), or NULL.
    BView* LabelView() const;

private:
    // Height of the label strip at the top (0 without a label).
    float LabelHeight() const;
    // The border rect, in view coordinates.
    BRect BorderFrame() const;
    void ClearLabelView();

    border_style fBorder;
    std::string fLabel;
    bool fHasLabel;
    BView* fLabelView; // a child of the box, owned through the view tree; or NULL
};
