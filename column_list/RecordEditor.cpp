/*
 * Runs the text view that edits one cell in place. Enter, loss of focus and leaving the window all
 * lead to the row's CommitEdit, which reads the text from here. fRow may be null, and then nothing
 * is committed.
 */
#include "RecordEditor.h"

#include <InterfaceDefs.h>
#include <Window.h>

#include "RecordItem.h"

namespace {

BRect TextRectFor(BRect cell) {
    return BRect(0, 0, cell.Width(), cell.Height());
}

} // namespace

KRecordEditor::KRecordEditor(KRecordItem* row, BRect frame)
    : BTextView(frame, "_edit_", TextRectFor(frame), B_FOLLOW_NONE, B_WILL_DRAW), fRow(row) {
    // Not resizable: a resizable text view fits its width to the text, and
    // the editor must keep the cell's size.
    DisallowChar(B_ENTER);
    SetWordWrap(false);
}

KRecordEditor::~KRecordEditor() {
    if (fRow != nullptr)
        fRow->EditorGone();
}

void KRecordEditor::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && bytes[0] == B_ENTER) {
        // Moving the focus below can commit again through MakeFocus; the texts then match, so that
        // call changes nothing.
        if (fRow != nullptr)
            fRow->CommitEdit();
        // Handing the focus back lets the keys move the selection again.
        if (Parent() != nullptr)
            Parent()->MakeFocus(true);
        return;
    }
    BTextView::KeyDown(bytes, numBytes);
}

void KRecordEditor::MakeFocus(bool focus) {
    // Read before the base call changes it, so that only a real loss of focus commits.
    const bool had = IsFocus();
    BTextView::MakeFocus(focus);
    if (!focus && had && fRow != nullptr)
        fRow->CommitEdit();
}

void KRecordEditor::DetachedFromWindow() {
    if (fRow != nullptr)
        fRow->CommitEdit();
    BTextView::DetachedFromWindow();
}

// The frame is in the parent's coordinates, the text rectangle in the view's own: cell (10, 40,
// 109, 59) gives text (0, 0, 99, 19). The row calls this while drawing, so geometry that already
// fits is left alone.
void KRecordEditor::Place(BRect cell) {
    if (Frame().LeftTop() != cell.LeftTop())
        MoveTo(cell.LeftTop());
    if (Frame().Width() != cell.Width() || Frame().Height() != cell.Height())
        ResizeTo(cell.Width(), cell.Height());
    if (TextRect() != TextRectFor(cell))
        SetTextRect(TextRectFor(cell));
}

KRecordEditor* KRecordEditor::FocusedIn(const BView* owner) {
    if (owner == nullptr || owner->Window() == nullptr)
        return nullptr;
    auto* editor = dynamic_cast<KRecordEditor*>(owner->Window()->CurrentFocus());
    if (editor == nullptr || editor->Parent() != owner)
        return nullptr;
    return editor;
}
