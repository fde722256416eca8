// BSlider: a horizontal bar with a thumb that picks a value between two
// limits.
//
// While the thumb is dragged (or moved with the arrow keys) the
// modification message goes out at each change of value; the control's own
// message goes out when the button goes up (or after the key) if the value
// changed. Both carry "be:value". The layout from the top: the label and
// UpdateText() line, the top hash marks, the bar with the thumb, the bottom
// hash marks, and the limit labels line.
#pragma once

#include <Control.h>

#include <memory>
#include <string>

enum hash_mark_location {
    B_HASH_MARKS_NONE = 0,
    B_HASH_MARKS_TOP = 1,
    B_HASH_MARKS_LEFT = 1,
    B_HASH_MARKS_BOTTOM = 2,
    B_HASH_MARKS_RIGHT = 2,
    B_HASH_MARKS_BOTH = 3,
};

enum thumb_style {
    B_BLOCK_THUMB,
    B_TRIANGLE_THUMB,
};

class BSlider : public BControl {
public:
    // Takes the message.
    BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
            int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
    ~BSlider() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float width, float height) override;
    void GetPreferredSize(float* width, float* height) override;

    // Clamped to the limits.
    void SetValue(int32 value) override;
    // The value at a point of the view (clamped to the limits).
    int32 ValueForPoint(BPoint where) const;
    // The thumb's place between the limits, 0 to 1.
    void SetPosition(float position);
    float Position() const;

    // Swaps the limits when min > max, and clamps the value.
    void SetLimits(int32 minimum, int32 maximum);
    void GetLimits(int32* minimum, int32* maximum) const;
    // The labels are copied; NULL removes one.
    void SetLimitLabels(const char* minLabel, const char* maxLabel);
    const char* MinLimitLabel() const;
    const char* MaxLimitLabel() const;

    // Takes the message; NULL stops the modification messages.
    void SetModificationMessage(BMessage* message);
    // Owned by the slider, or NULL.
    BMessage* ModificationMessage() const;

    void SetHashMarks(hash_mark_location where);
    hash_mark_location HashMarks() const;
    // Marks at both ends and evenly between; fewer than 2 draws none.
    void SetHashMarkCount(int32 count);
    int32 HashMarkCount() const;

    void SetKeyIncrementValue(int32 value);
    int32 KeyIncrementValue() const;

    void SetStyle(thumb_style style);
    thumb_style Style() const;
    void SetBarColor(rgb_color color);
    rgb_color BarColor() const;
    // Fills the bar left of the thumb with color (NULL keeps the current one).
    void UseFillColor(bool useFill, const rgb_color* color = NULL);
    bool FillColor(rgb_color* color) const;
    void SetBarThickness(float thickness);
    float BarThickness() const;

    // Text drawn at the right of the label line (the value, say); NULL for none.
    virtual const char* UpdateText() const;

    BRect BarFrame() const;
    BRect HashMarksFrame() const;
    BRect ThumbFrame() const;

private:
    float TextLineHeight() const;
    // The x of a value's thumb centre.
    float XForValue(int32 value) const;
    // Sets the value from user input and sends the modification message
    // when it changed.
    void UserSetValue(int32 value);

    int32 fMin;
    int32 fMax;
    std::string fMinLabel;
    std::string fMaxLabel;
    bool fHasMinLabel;
    bool fHasMaxLabel;
    std::unique_ptr<BMessage> fModificationMessage;
    hash_mark_location fHashMarks;
    int32 fHashMarkCount;
    int32 fKeyIncrement;
    thumb_style fStyle;
    rgb_color fBarColor;
    rgb_color fFillColor;
    bool fUseFill;
    float fBarThickness;
    int32 fStartValue; // the value when the press began
    float fGrabOffset; // pointer x minus the thumb centre while dragging the thumb
};
