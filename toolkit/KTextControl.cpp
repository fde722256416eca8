/*
 * A text control that joins keyboard navigation and starts with a given divider, which sizing to
 * the preferred size may widen to fit the label.
 */
#include "KTextControl.h"

#include <TextView.h>

namespace {

// Space between the end of the label and the field.
constexpr float kLabelGap = 10;

} // namespace

KTextControl::KTextControl(BRect frame, const char* name, const char* label, const char* text,
                           float divider, BMessage* message, uint32 resizingMode, uint32 flags)
    : BTextControl(frame, name, label, text, message, resizingMode, flags | B_NAVIGABLE) {
    SetDivider(divider);
}

KTextControl::~KTextControl() = default;

void KTextControl::ResizeToPreferred() {
    float width = 0;
    float height = 0;
    GetPreferredSize(&width, &height);
    const float needed = StringWidth(Label() != NULL ? Label() : "") + kLabelGap;
    // The divider is only ever widened here, so a larger one set by the caller stays as it is.
    if (Divider() < needed)
        SetDivider(needed);
    ResizeTo(width, height);
}

void KTextControl::HideTyping(bool hide) {
    TextView()->HideTyping(hide);
}
