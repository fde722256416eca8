/*
 * Draws a border around child views, with an optional label across its top edge. The label is
 * either text the box draws itself or a child view it owns; setting one kind clears the other, so
 * the two are not held together. LabelHeight measures whichever is present, and the border
 * position, the drawing and the preferred size all build on that height, so a new label takes
 * effect with a plain redraw. Archiving and the message constructor agree on the fields "_style"
 * and "_label".
 */
#include <Box.h>

#include <Message.h>

#include <algorithm>
#include <cmath>

namespace {

// Where a label starts, from the box's left edge.
constexpr float kLabelLeft = 10.0f;

} // namespace

// B_FRAME_EVENTS is forced on because FrameResized is not called without it, and the border would
// then not follow a resize.
BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS), fBorder(border),
      fHasLabel(false), fLabelView(NULL) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
}

BBox::BBox(BMessage* archive)
    : BView(archive), fBorder(B_FANCY_BORDER), fHasLabel(false), fLabelView(NULL) {
    if (archive == NULL)
        return;
    int32 border = B_FANCY_BORDER;
    // A style out of range is ignored and the fancy border stays, so the cast yields a style that
    // Draw has a case for.
    if (archive->FindInt32("_style", &border) == B_OK && border >= B_PLAIN_BORDER &&
        border <= B_NO_BORDER)
        fBorder = static_cast<border_style>(border);
    const char* label = NULL;
    if (archive->FindString("_label", &label) == B_OK && label != NULL) {
        fLabel = label;
        fHasLabel = true;
    }
}

BBox::~BBox() = default;

BArchivable* BBox::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BBox"))
        return NULL;
    return new BBox(archive);
}

status_t BBox::Archive(BMessage* archive, bool deep) const {
    status_t status = BView::Archive(archive, deep);
    // The fancy border is left out because the message constructor starts from it. An empty label
    // is still written, since fHasLabel tells it apart from no label.
    if (status == B_OK && fBorder != B_FANCY_BORDER)
        status = archive->AddInt32("_style", fBorder);
    if (status == B_OK && fHasLabel)
        status = archive->AddString("_label", fLabel.c_str());
    return status;
}

void BBox::AttachedToWindow() {
    if (Parent() != NULL && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(ViewColor());
    }
    BView::AttachedToWindow();
}

float BBox::LabelHeight() const {
    // Height() is the distance between the edges, so a view with a height of 14 covers 15 rows.
    if (fLabelView != NULL)
        return fLabelView->Bounds().Height() + 1.0f;
    if (!fHasLabel)
        return 0.0f;
    font_height metrics;
    GetFontHeight(&metrics);
    return std::ceil(metrics.ascent + metrics.descent);
}

BRect BBox::BorderFrame() const {
    BRect frame = Bounds();
    const float label = LabelHeight();
    // The top line moves to the middle of the label: a label 15 high lowers it by floor(7.5) = 7.
    // Without a label the frame equals the bounds.
    if (label > 0)
        frame.top += std::floor(label / 2.0f);
    return frame;
}

void BBox::Draw(BRect) {
    const rgb_color base = ViewColor();
    const BRect frame = BorderFrame();
    switch (fBorder) {
    case B_FANCY_BORDER: {
        // An etched groove: a dark line with a light one inside it.
        BRect outer = frame;
        // Shrinking by one leaves room for the shifted copy, whose right and bottom lines then
        // land on the frame's edge. The dark rectangle is stroked last and wins where the two
        // cross.
        outer.right -= 1;
        outer.bottom -= 1;
        BRect inner = outer;
        inner.OffsetBy(1, 1);
        SetHighColor(tint_color(base, B_LIGHTEN_MAX_TINT));
        StrokeRect(inner);
        SetHighColor(tint_color(base, B_DARKEN_2_TINT));
        StrokeRect(outer);
        break;
    }
    case B_PLAIN_BORDER:
        // Raised by one pixel: light on the top-left, dark on the bottom-right.
        BeginLineArray(4);
        AddLine(frame.LeftBottom(), frame.LeftTop(), tint_color(base, B_LIGHTEN_MAX_TINT));
        AddLine(frame.LeftTop(), frame.RightTop(), tint_color(base, B_LIGHTEN_MAX_TINT));
        AddLine(frame.RightTop(), frame.RightBottom(), tint_color(base, B_DARKEN_2_TINT));
        AddLine(frame.RightBottom(), frame.LeftBottom(), tint_color(base, B_DARKEN_2_TINT));
        EndLineArray();
        break;
    case B_NO_BORDER:
        break;
    }

    if (fHasLabel && fLabelView == NULL) {
        font_height metrics;
        GetFontHeight(&metrics);
        const float width = std::ceil(StringWidth(fLabel.c_str()));
        const BRect bounds = Bounds();
        // The label's background breaks the border's top line.
        SetHighColor(base);
        // Text 40 wide clears x from 8 to 51. This has to come after the border, or the top line
        // would run through the text.
        FillRect(BRect(bounds.left + kLabelLeft - 2, bounds.top,
                       bounds.left + kLabelLeft + width + 1, bounds.top + LabelHeight()));
        SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
        SetLowColor(base);
        DrawString(fLabel.c_str(), BPoint(bounds.left + kLabelLeft, bounds.top + metrics.ascent));
    }
}

void BBox::FrameResized(float width, float height) {
    // The border follows the new edges; redraw the old ones as well.
    Invalidate();
    BView::FrameResized(width, height);
}

void BBox::GetPreferredSize(float* width, float* height) {
    // Text 40 wide asks for 10 + 40 + 10 = 60, and a box without a label for the minimum of 6.
    float w = 0;
    if (fLabelView != NULL)
        w = fLabelView->Frame().right + kLabelLeft;
    else if (fHasLabel)
        w = kLabelLeft * 2 + std::ceil(StringWidth(fLabel.c_str()));
    if (width != NULL)
        *width = std::max(w, 6.0f);
    if (height != NULL)
        *height = LabelHeight() + 6.0f;
}

void BBox::SetBorder(border_style border) {
    if (border == fBorder)
        return;
    fBorder = border;
    Invalidate();
}

border_style BBox::Border() const {
    return fBorder;
}

void BBox::ClearLabelView() {
    if (fLabelView == NULL)
        return;
    BView* view = fLabelView;
    // The field is cleared before the view goes, so a method called during the removal does not
    // reach a view about to be deleted.
    fLabelView = NULL;
    RemoveChild(view);
    delete view;
}

void BBox::SetLabel(const char* label) {
    ClearLabelView();
    fHasLabel = label != NULL;
    fLabel = label != NULL ? label : "";
    Invalidate();
}

status_t BBox::SetLabel(BView* viewLabel) {
    ClearLabelView();
    fHasLabel = false;
    fLabel.clear();
    if (viewLabel != NULL) {
        fLabelView = viewLabel;
        fLabelView->MoveTo(kLabelLeft, 0);
        // Goes ahead of the existing children; ChildAt(0) is NULL when there are none. From here
        // on the box owns the view, and ClearLabelView deletes it.
        AddChild(fLabelView, ChildAt(0));
    }
    Invalidate();
    return B_OK;
}

const char* BBox::Label() const {
    return fHasLabel ? fLabel.c_str() : NULL;
}

BView* BBox::LabelView() const {
    return fLabelView;
}
