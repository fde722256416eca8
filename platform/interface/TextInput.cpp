/*
 * Runs a one-line edit field on behalf of the text control that owns it. Word wrap is off and line
 * breaks are refused as typed or pasted input, while Enter or a loss of focus hands the text over
 * through the owner's Commit. The InsertText and DeleteText overrides let the base class change
 * the text first and then call TextEdited, so the owner finds the new text.
 */
#include "TextInput.h"

#include <TextControl.h>
#include <Window.h>

namespace BPrivate {

namespace {

BRect text_rect_for(BRect frame) {
    return BRect(1, 0, frame.Width() - 1, frame.Height());
}

} // namespace

TextInput::TextInput(BRect frame, BTextControl* owner, uint32 flags)
    : BTextView(frame, "_input_", text_rect_for(frame), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, flags),
      fOwner(owner) {
    SetWordWrap(false);
    DisallowChar('\n');
    DisallowChar('\r');
}

void TextInput::KeyDown(const char* bytes, int32 numBytes) {
    int32 modifierKeys = 0;
    if (Window() != NULL && Window()->CurrentMessage() != NULL)
        Window()->CurrentMessage()->FindInt32("modifiers", &modifierKeys);
    if (numBytes == 1 && bytes[0] == B_ENTER && (modifierKeys & B_COMMAND_KEY) == 0) {
        if (fOwner->IsEnabled()) {
            fOwner->Commit(true);
            SelectAll();
        }
        return;
    }
    BTextView::KeyDown(bytes, numBytes);
}

void TextInput::MakeFocus(bool focus) {
    // Without this, a repeated call would select everything again or commit a second time.
    if (focus == IsFocus())
        return;
    BTextView::MakeFocus(focus);
    if (focus)
        SelectAll();
    else {
        Select(TextLength(), TextLength());
        fOwner->Commit(false);
    }
    // The control draws the focus mark around the field.
    fOwner->Invalidate();
}

void TextInput::FrameResized(float width, float height) {
    BTextView::FrameResized(width, height);
    // Frame() is in the parent's coordinates, but text_rect_for uses just its width and height.
    SetTextRect(text_rect_for(Frame()));
}

void TextInput::InsertText(const char* text, int32 length, int32 offset,
                           const text_run_array* runs) {
    BTextView::InsertText(text, length, offset, runs);
    fOwner->TextEdited();
}

void TextInput::DeleteText(int32 fromOffset, int32 toOffset) {
    BTextView::DeleteText(fromOffset, toOffset);
    fOwner->TextEdited();
}

} // namespace BPrivate
