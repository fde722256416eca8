// TextInput: the one-line field of a BTextControl.
//
// It turns Enter and a focus change into the control's invocation and each
// edit into its modification message; newlines are refused, so a pasted
// line loses its line break.
#pragma once

#include <TextView.h>

class BTextControl;

namespace BPrivate {

class TextInput : public BTextView {
public:
    // owner: the control whose child this field is.
    TextInput(BRect frame, BTextControl* owner, uint32 flags);

    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void FrameResized(float width, float height) override;

protected:
    void InsertText(const char* text, int32 length, int32 offset,
                    const text_run_array* runs) override;
    void DeleteText(int32 fromOffset, int32 toOffset) override;

private:
    BTextControl* fOwner; // borrowed; the parent view
};

} // namespace BPrivate
