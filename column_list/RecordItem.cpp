/*
 * Draws a row with a label and a text, and lets the text be edited in place while the row is
 * selected. Selection only marks an edit as pending; the next draw of the text column opens the
 * editor, since the cell's rectangle is known there. Later draws keep the editor on its cell, and
 * deselection commits the text and closes it. fEditor is non-null only while an editor is open.
 */
#include "RecordItem.h"

#include <cstring>

#include <View.h>

#include "Column.h"
#include "RecordEditor.h"

KRecordItem::KRecordItem(uint32 outlineLevel, bool expanded) : KLabelItem(outlineLevel, expanded) {}

KRecordItem::KRecordItem(const char* label, const char* text, bool editable, uint32 outlineLevel,
                         bool expanded)
    : KLabelItem(label, outlineLevel, expanded), fText(text != nullptr ? text : ""),
      fEditable(editable) {}

KRecordItem::~KRecordItem() {
    if (fEditor == nullptr)
        return;
    // Text not yet committed is dropped here: with fEditor already null, a CommitEdit reached
    // through RemoveSelf returns at once.
    KRecordEditor* editor = fEditor;
    fEditor = nullptr;
    editor->Forget();
    editor->RemoveSelf();
    delete editor;
}

void KRecordItem::Init() {
    if (fEditor != nullptr) {
        KRecordEditor* editor = fEditor;
        fEditor = nullptr;
        editor->Forget();
        editor->RemoveSelf();
        delete editor;
    }
    fText = "";
    fEditable = true;
    fSelectable = true;
    fEditPending = false;
}

void KRecordItem::Update(BView* owner, const BFont* font) {
    BListItem::Update(owner, font);
    // The base call sets the height afresh from the font, so the 2 pixels do not add up over
    // repeated updates.
    SetHeight(Height() + 2.0f);
    if (owner != nullptr)
        SetWidth(owner->StringWidth(Label()) + owner->StringWidth(Text()) + 50.0f);
}

void KRecordItem::DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                           bool complete) {
    if (owner == nullptr || column == nullptr)
        return;
    // The colours belong to the whole list view, so they are put back at the end for whatever is
    // drawn next.
    const rgb_color low = owner->LowColor();
    const rgb_color high = owner->HighColor();
    if (visibleIndex == 1 && !IsSelected())
        owner->SetLowColor(tint_color(low, B_DARKEN_1_TINT));
    owner->FillRect(cell, B_SOLID_LOW);
    if (column->ID() == K_TEXT_COLUMN_ID) {
        if (!IsSelected()) {
            BRect inset = cell;
            inset.InsetBy(2, 2);
            column->DrawAdjustedString(owner, inset, Text());
        } else if (fEditPending) {
            // Cleared first, so that a further draw places this editor instead of opening a second
            // one.
            fEditPending = false;
            OpenEditor(owner, cell);
        } else if (fEditor != nullptr)
            fEditor->Place(cell);
    } else
        KLabelItem::DrawCell(visibleIndex, column, owner, cell, complete);
    owner->SetLowColor(low);
    owner->SetHighColor(high);
}

void KRecordItem::OpenEditor(BView* owner, BRect cell) {
    auto* editor = new KRecordEditor(this, cell);
    editor->MakeEditable(fEditable);
    editor->SetText(Text());
    owner->AddChild(editor); // owner owns it from here
    fEditor = editor;
    // Taking the focus needs a window, so this has to follow AddChild.
    editor->MakeFocus(true);
}

void KRecordItem::SelectionChanged() {
    if (!fSelectable)
        return;
    if (IsSelected())
        fEditPending = true;
    else {
        fEditPending = false;
        CloseEditor();
    }
}

status_t KRecordItem::SetTo(const char* label, const char* text, bool editable) {
    SetLabel(label);
    fText = text != nullptr ? text : "";
    fEditable = editable;
    // An open editor gets the new text too, replacing what was typed; otherwise the next commit
    // would write the old edit back.
    if (fEditor != nullptr) {
        fEditor->MakeEditable(editable);
        fEditor->SetText(Text());
    }
    return B_OK;
}

status_t KRecordItem::SetText(const char* text) {
    return set_text(text);
}

status_t KRecordItem::set_text(const char* text) {
    fText = text != nullptr ? text : "";
    return B_OK;
}

void KRecordItem::MakeEditable(bool editable) {
    fEditable = editable;
    if (fEditor != nullptr)
        fEditor->MakeEditable(editable);
}

void KRecordItem::MakeSelectable(bool selectable) {
    fSelectable = selectable;
}

BTextView* KRecordItem::Editor() const {
    return fEditor;
}

// Can run several times for one edit, and leaves the editor open. Equal texts make no SetText
// call, so repeated commits are harmless.
void KRecordItem::CommitEdit() {
    if (fEditor == nullptr)
        return;
    const char* edited = fEditor->Text();
    if (std::strcmp(edited != nullptr ? edited : "", Text()) != 0) {
        // SetText may look at the editor; hand it a copy.
        const BString copy(edited);
        SetText(copy.String());
    }
}

void KRecordItem::CloseEditor() {
    if (fEditor == nullptr)
        return;
    // Must come while fEditor is still set, or the typed text would be lost. After that the
    // pointer is cleared before RemoveSelf, whose detach hook can call CommitEdit again, and the
    // view leaves its parent before it is deleted.
    CommitEdit();
    KRecordEditor* editor = fEditor;
    fEditor = nullptr;
    editor->Forget();
    editor->RemoveSelf();
    delete editor;
}
