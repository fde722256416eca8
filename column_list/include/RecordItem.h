// KRecordItem: a label row with a text in the text column ('TEXT') that the
// user edits in place.
//
// Selecting the row opens an editor (a text view child of the list) over its
// text cell at the next draw. The edit is committed through SetText when it
// ends: on Enter, when the editor loses the focus, when another row is
// clicked or the row is unselected, and when the editor leaves the window.
// The editor's frame is the text cell in the list's own coordinates, the
// one rule used both when it opens and when the row is drawn again, so it
// sits over the cell whatever the list's scroll position.
#pragma once

#include <String.h>

#include "LabelItem.h"

class BTextView;
class KRecordEditor;

class KRecordItem : public KLabelItem {
public:
    explicit KRecordItem(uint32 outlineLevel = 0, bool expanded = true);
    KRecordItem(const char* label, const char* text, bool editable, uint32 outlineLevel = 0,
                bool expanded = true);
    // Closes an open editor without committing (a subclass's SetText is
    // gone by now).
    ~KRecordItem() override;

    void Update(BView* owner, const BFont* font) override;
    void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                  bool complete) override;
    void SelectionChanged() override;

    // Back to the state of a new row (no editor, nothing pending).
    virtual void Init();
    // Sets label, text and editable flag; does not call SetText.
    virtual status_t SetTo(const char* label, const char* text, bool editable);
    // Receives an edited text; here it is stored.
    virtual status_t SetText(const char* text);

    const char* Text() const { return fText.String(); }
    // Stores without the SetText hook.
    status_t set_text(const char* text);
    void MakeEditable(bool editable);
    bool IsEditable() const { return fEditable; }
    void MakeSelectable(bool selectable);
    bool IsSelectable() const { return fSelectable; }

    // The open editor, or NULL; a child of the list, which owns it.
    BTextView* Editor() const;
    bool IsEditPending() const { return fEditPending; }
    // Passes the editor's text to SetText when it differs from Text().
    void CommitEdit();
    // CommitEdit, then removes and deletes the editor.
    void CloseEditor();

private:
    friend class KRecordEditor;

    void OpenEditor(BView* owner, BRect cell);
    // The editor tells the row it is being deleted by its parent.
    void EditorGone() { fEditor = nullptr; }

    BString fText;
    bool fEditable = true;
    bool fSelectable = true;
    KRecordEditor* fEditor = nullptr; // owned by the list view as its child
    bool fEditPending = false;
};
