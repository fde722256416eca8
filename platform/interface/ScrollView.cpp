/*
 * Wraps a target view in a frame with an optional border and scroll bars. The constructor takes
 * over the target's place, adopts it as a child and creates the bars, which link themselves to the
 * target and from then on scroll it directly. Later resizing is left to the children's resizing
 * modes; Layout recomputes their places when the border changes. Wheel messages that reach this
 * view are passed to one of the bars.
 */
#include <ScrollView.h>

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include <algorithm>

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(BRect(0, 0, 0, 0), name, resizingMode, flags | B_FRAME_EVENTS | B_WILL_DRAW),
      fTarget(target), fHorizontal(NULL), fVertical(NULL), fBorder(border), fHighlighted(false) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    const float b = BorderSize(border);
    // Read before the target is moved, since the scroll view takes its position and wraps around
    // its size. Without a target the inside is 100 by 100 pixels.
    BRect frame = target != NULL ? target->Frame() : BRect(0, 0, 99, 99);
    const float width = frame.Width() + 1;
    const float height = frame.Height() + 1;
    MoveTo(frame.LeftTop());
    // Grows outward, so the target keeps its size: 100 pixels wide with a fancy border gives 104
    // plus the vertical bar. The view gets its final size before the target is added, because a
    // later resize would stretch a child that follows all sides.
    ResizeTo(width + 2 * b + (vertical ? B_V_SCROLL_BAR_WIDTH : 0) - 1,
             height + 2 * b + (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0) - 1);
    if (target != NULL) {
        target->MoveTo(b, b);
        target->SetResizingMode(B_FOLLOW_ALL);
        AddChild(target);
    }
    if (vertical) {
        // Both bars start with the empty range 0..0 and show no knob until SetRange gives them a
        // real one.
        fVertical = new BScrollBar(
            BRect(b + width, b, b + width + B_V_SCROLL_BAR_WIDTH - 1, b + height - 1), "_VSB_",
            target, 0, 0, B_VERTICAL);
        AddChild(fVertical);
    }
    if (horizontal) {
        fHorizontal = new BScrollBar(
            BRect(b, b + height, b + width - 1, b + height + B_H_SCROLL_BAR_HEIGHT - 1), "_HSB_",
            target, 0, 0, B_HORIZONTAL);
        AddChild(fHorizontal);
    }
    // Called last, when both bars exist and ScrollBar() can already return them.
    if (target != NULL)
        target->TargetedByScrollView(this);
}

BScrollView::~BScrollView() = default;

// Pixels the border takes on each side. Draw has to stay within this width, because the children
// start right after it.
float BScrollView::BorderSize(border_style border) {
    switch (border) {
    case B_PLAIN_BORDER:
        return 1;
    case B_FANCY_BORDER:
        return 2;
    default:
        return 0;
    }
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const {
    return direction == B_VERTICAL ? fVertical : fHorizontal;
}

// Repeats the constructor's arrangement for the current bounds. width and height are pixel counts,
// while ResizeTo takes one less; that result is held at 0 when the view is smaller than its border
// and bars.
void BScrollView::Layout() {
    const float b = BorderSize(fBorder);
    const BRect bounds = Bounds();
    const float width = bounds.Width() + 1 - 2 * b - (fVertical != NULL ? B_V_SCROLL_BAR_WIDTH : 0);
    const float height =
        bounds.Height() + 1 - 2 * b - (fHorizontal != NULL ? B_H_SCROLL_BAR_HEIGHT : 0);
    if (fTarget != NULL) {
        fTarget->MoveTo(b, b);
        fTarget->ResizeTo(std::max(0.0f, width - 1), std::max(0.0f, height - 1));
    }
    if (fVertical != NULL) {
        fVertical->MoveTo(b + width, b);
        fVertical->ResizeTo(B_V_SCROLL_BAR_WIDTH - 1, std::max(0.0f, height - 1));
    }
    if (fHorizontal != NULL) {
        fHorizontal->MoveTo(b, b + height);
        fHorizontal->ResizeTo(std::max(0.0f, width - 1), B_H_SCROLL_BAR_HEIGHT - 1);
    }
}

void BScrollView::SetBorder(border_style border) {
    if (border == fBorder)
        return;
    fBorder = border;
    // The border width feeds every child's position, so the children move before the redraw.
    Layout();
    Invalidate();
}

// Without a border there is nothing to highlight, and the call fails without changing the state.
status_t BScrollView::SetBorderHighlighted(bool highlighted) {
    if (fBorder == B_NO_BORDER)
        return B_ERROR;
    if (highlighted != fHighlighted) {
        fHighlighted = highlighted;
        Invalidate();
    }
    return B_OK;
}

void BScrollView::AttachedToWindow() {
    BView::AttachedToWindow();
}

void BScrollView::FrameResized(float width, float height) {
    BView::FrameResized(width, height);
    // The border runs along the edges that just moved, so the whole view is redrawn.
    Invalidate();
}

void BScrollView::MessageReceived(BMessage* message) {
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        // The vertical bar has priority. A view with only a horizontal bar hands it the message
        // instead, and that bar also accepts vertical wheel movement.
        BScrollBar* bar = fVertical != NULL ? fVertical : fHorizontal;
        if (bar != NULL) {
            bar->MessageReceived(message);
            return;
        }
    }
    BView::MessageReceived(message);
}

void BScrollView::Draw(BRect) {
    const BRect bounds = Bounds();
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    if (fBorder == B_PLAIN_BORDER) {
        SetHighColor(fHighlighted ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
                                  : tint_color(panel, B_DARKEN_2_TINT));
        StrokeRect(bounds);
    } else if (fBorder == B_FANCY_BORDER) {
        BRect outer = bounds;
        SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
        StrokeLine(outer.LeftBottom(), outer.LeftTop());
        StrokeLine(outer.LeftTop(), outer.RightTop());
        SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
        StrokeLine(outer.RightTop(), outer.RightBottom());
        StrokeLine(outer.RightBottom(), outer.LeftBottom());
        BRect inner = bounds.InsetByCopy(1, 1);
        SetHighColor(fHighlighted ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
                                  : tint_color(panel, B_DARKEN_3_TINT));
        StrokeRect(inner);
    }
}
