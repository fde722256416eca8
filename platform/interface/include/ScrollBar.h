// BScrollBar: a bar with two arrows and a knob that scrolls a target view.
//
// The value is the target's scroll position on the bar's axis; setting it
// (by the arrows, the trough, the knob, the wheel or a call) calls
// ValueChanged, which scrolls the target. A target that scrolls itself
// keeps the bar in step through SetValue, which does nothing when the value
// is already there, so the two never loop; BView::ScrollTo does that for
// every view that is a bar's target.
#pragma once

#include <View.h>

class BScrollBar;

// Width of a vertical bar and height of a horizontal one.
constexpr float B_V_SCROLL_BAR_WIDTH = 14.0f;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollBar : public BView {
public:
    // target is borrowed (NULL for none); a target that goes first leaves
    // the bar without one.
    BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
               orientation direction);
    ~BScrollBar() override;

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MessageReceived(BMessage* message) override;
    void FrameResized(float width, float height) override;

    void SetValue(float value);
    float Value() const { return fValue; }
    // The visible part of the whole, between 0 and 1 (sizes the knob).
    void SetProportion(float proportion);
    float Proportion() const { return fProportion; }
    virtual void ValueChanged(float newValue);
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;
    void SetTarget(BView* target);
    void SetTarget(const char* targetName);
    BView* Target() const { return fTarget; }
    orientation Orientation() const { return fOrientation; }

    // Where the knob is drawn, in the bar's coordinates (for tests).
    BRect KnobFrame() const;

private:
    friend class BView; // a target that goes first unlinks its bars

    float Length() const;
    float ArrowLength() const;
    void StepBy(float delta);
    // Links the bar to target's slot for its axis (and out of the old one's).
    void LinkTarget(BView* target);

    BView* fTarget; // borrowed
    float fMin;
    float fMax;
    float fValue;
    float fProportion;
    float fSmallStep;
    float fLargeStep;
    orientation fOrientation;
    bool fDragging;
    float fDragOffset; // pointer position minus knob start while dragging
};
