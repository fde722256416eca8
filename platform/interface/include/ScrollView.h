// BScrollView: a frame around a target view with one or two scroll bars.
//
// The scroll view takes the target as its child, sized to the target's frame
// grown by the border and the bars, and places the target inside it. The
// target learns of it through TargetedByScrollView; the bars scroll it.
#pragma once

#include <ScrollBar.h>
#include <View.h>

class BScrollView : public BView {
public:
    // The target is adopted as a child (owned by the scroll view from then).
    BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                uint32 flags = 0, bool horizontal = false, bool vertical = false,
                border_style border = B_FANCY_BORDER);
    ~BScrollView() override;

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void MessageReceived(BMessage* message) override;
    void FrameResized(float width, float height) override;

    // The bar of that orientation, or NULL; owned by the scroll view.
    BScrollBar* ScrollBar(orientation direction) const;
    void SetBorder(border_style border);
    border_style Border() const { return fBorder; }
    status_t SetBorderHighlighted(bool highlighted);
    bool IsBorderHighlighted() const { return fHighlighted; }
    BView* Target() const { return fTarget; }

    // The width a border style takes on each side.
    static float BorderSize(border_style border);

private:
    void Layout();

    BView* fTarget;          // child view, owned through the view tree
    BScrollBar* fHorizontal; // child view or NULL
    BScrollBar* fVertical;   // child view or NULL
    border_style fBorder;
    bool fHighlighted;
};
