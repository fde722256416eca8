// KSeparator: the geometry of a bar that divides two sibling panes of one
// parent, the pane just before it and the pane just after it.
//
// A mixin without base, shared by the fixed bar and the draggable one: the
// view side supplies its frame, its siblings, moving and update control, and
// SplitTo does the arithmetic. Moving the bar onto the previous pane's origin
// hides that pane (its extent is kept); any later move shows it again. Every
// sibling may be missing: a missing pane simply takes no part in the move.
#pragma once

#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

class BView;

class KSeparator {
public:
    KSeparator(float width, orientation posture);
    virtual ~KSeparator();

    // Moves the bar's corner to where (parent coordinates) and resizes the
    // panes. origin is the separator asking for the move: the minima are
    // enforced only when it is this one; NULL or another separator forces it.
    // length is the bar's extent across, less one.
    virtual void SplitTo(BPoint where, float length, KSeparator* origin);
    // A plain move: previous pane resized, next pane moved and resized, no
    // minima, no hiding.
    virtual void XSplitTo(BPoint where, float length, KSeparator* origin);

    // Supplied by the view.
    virtual BRect frame() const = 0;
    virtual BView* next_sibling() const = 0;
    virtual BView* previous_sibling() const = 0;
    virtual void move_to(BPoint where) = 0;
    // true: stop the window's updates; false: let them go again.
    virtual void disable_updates(bool disable) = 0;

    float Width() const { return fWidth; }
    orientation Posture() const { return fPosture; }
    void SetPosture(orientation posture) { fPosture = posture; }
    float BeforeHidingSize() const { return fBeforeHiding; }
    float FirstMinimum() const { return fFirstMinimum; }
    float SecondMinimum() const { return fSecondMinimum; }
    // first becomes the first minimum and the size before hiding; second
    // replaces the second minimum only when it is above 10.
    void SetLimits(float first, float second);

protected:
    // The along component of a point (y for a horizontal bar, x otherwise).
    float Along(BPoint point) const;
    // A point with along component a and across component c.
    BPoint AlongPoint(float a, float c = 0) const;
    // A rect's extent along.
    float AlongExtent(BRect rect) const;

    float fFirstMinimum;
    float fSecondMinimum;
    float fBeforeHiding;
    orientation fPosture;
    float fWidth;
};
