/*
 * A bevelled button that works as a push button or a toggle. fPressed decides how it looks and
 * Value() holds its state; between MouseDown and MouseUp, tracking marks a press in progress. A
 * push button's value follows the pointer, 1 while held inside and 0 otherwise, whereas a toggle's
 * changes on release inside. The mouse methods end in SetValue when the value changes and in
 * Redraw when it does not, so the new look is shown either way.
 */
#include "KButton.h"

#include <GraphicsDefs.h>
#include <Window.h>

KButton::KButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 behaviour, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fPressed(false),
      fBehaviour(behaviour) {
    SetViewColor(B_TRANSPARENT_32_BIT);
}

KButton::~KButton() = default;

void KButton::AttachedToWindow() {
    // The control's own attach would paint the button in the parent's view
    // colour; the bevel draws every pixel itself, so only the plain view
    // attach runs. The message still goes to the window when nobody aimed it.
    BView::AttachedToWindow();
    if (!Messenger().IsValid())
        SetTarget(Window());
    // Draw tints its colours from the low colour, so this makes the button match its parent.
    if (Parent() != NULL)
        SetLowColor(Parent()->LowColor());
}

void KButton::Draw(BRect) {
    const BRect r = Bounds();
    const rgb_color base = LowColor();
    const rgb_color light = tint_color(base, B_LIGHTEN_2_TINT);
    const rgb_color saved = HighColor();
    if (!fPressed) {
        SetHighColor(base);
        FillRect(r.InsetByCopy(1, 1));
        // The number is the most lines the array can take, so it must grow with any line added
        // here; the same holds for the 8 below.
        BeginLineArray(6);
        const rgb_color outline = tint_color(base, B_DARKEN_3_TINT);
        AddLine(r.LeftTop(), r.RightTop(), outline);
        AddLine(r.RightTop(), r.RightBottom(), outline);
        AddLine(r.RightBottom(), r.LeftBottom(), outline);
        AddLine(r.LeftBottom(), r.LeftTop(), outline);
        AddLine(BPoint(r.left + 1, r.bottom - 1), BPoint(r.left + 1, r.top + 1), light);
        AddLine(BPoint(r.left + 1, r.top + 1), BPoint(r.right - 1, r.top + 1), light);
        EndLineArray();
    } else {
        // The pressed look has a darker face, with shade at the top and left and light at the
        // bottom and right, so the button seems sunk.
        SetHighColor(tint_color(base, B_DARKEN_1_TINT));
        FillRect(r.InsetByCopy(1, 1));
        BeginLineArray(8);
        const rgb_color outline = tint_color(base, B_DARKEN_4_TINT);
        const rgb_color shade = tint_color(base, B_DARKEN_2_TINT);
        AddLine(r.LeftTop(), r.RightTop(), outline);
        AddLine(r.RightTop(), r.RightBottom(), outline);
        AddLine(r.RightBottom(), r.LeftBottom(), outline);
        AddLine(r.LeftBottom(), r.LeftTop(), outline);
        AddLine(BPoint(r.left + 1, r.bottom - 1), BPoint(r.left + 1, r.top + 1), shade);
        AddLine(BPoint(r.left + 1, r.top + 1), BPoint(r.right - 1, r.top + 1), shade);
        AddLine(BPoint(r.right - 1, r.top + 2), BPoint(r.right - 1, r.bottom - 1), light);
        AddLine(BPoint(r.right - 1, r.bottom - 1), BPoint(r.left + 2, r.bottom - 1), light);
        EndLineArray();
    }
    SetHighColor(saved);
}

void KButton::GetPreferredSize(float* width, float* height) {
    BView::GetPreferredSize(width, height);
}

// Paints at once instead of waiting for an update, and needs a window to draw in.
void KButton::Redraw() {
    if (Window() != NULL)
        Draw(Bounds());
}

// Changes the look alone: the value stays and no message is sent.
void KButton::Select(bool pressed) {
    if (fPressed == pressed)
        return;
    fPressed = pressed;
    Redraw();
}

void KButton::MouseDown(BPoint) {
    if (!IsEnabled())
        return;
    SetTracking(true);
    fPressed = true;
    // Keeps pointer events coming until the button is released, so that leaving the view and a
    // release outside it are noticed too.
    SetMouseEventMask(B_POINTER_EVENTS,
                      B_LOCK_WINDOW_FOCUS | B_SUSPEND_VIEW_FOCUS | B_NO_POINTER_HISTORY);
    // A toggle must keep its value until the release, so it is just redrawn.
    if (IsToggle())
        Redraw();
    else if (Value() != 1)
        SetValue(1);
    else
        Redraw();
}

void KButton::MouseMoved(BPoint, uint32 transit, const BMessage*) {
    if (!IsTracking())
        return;
    // Movement within the view or outside it changes nothing, so just the crossings are handled.
    if (transit != B_ENTERED_VIEW && transit != B_EXITED_VIEW)
        return;
    const bool inside = transit == B_ENTERED_VIEW;
    fPressed = inside;
    if (IsToggle() || Value() == (inside ? 1 : 0))
        Redraw();
    else
        SetValue(inside ? 1 : 0);
}

void KButton::MouseUp(BPoint where) {
    if (!IsTracking())
        return;
    if (Bounds().Contains(where)) {
        fPressed = false;
        // Invoked before the value changes, so the message carries the value from before the
        // release: still 1 for a held push button, the old state for a toggle.
        Invoke();
        SetTracking(false);
        // A toggle goes from 0 to 1 and from anything else to 0; a push button goes back to 0.
        const int32 next = IsToggle() ? (Value() == 0 ? 1 : 0) : 0;
        if (Value() != next)
            SetValue(next);
        else
            Redraw();
        return;
    }
    SetTracking(false);
    fPressed = false;
    // A push button is on only while held, however the pointer left it.
    if (!IsToggle() && Value() != 0)
        SetValue(0);
    else
        Redraw();
}
