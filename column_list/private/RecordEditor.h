// KRecordEditor: the in-place editor of a KRecordItem, a one-line text view
// that is a child of the list showing the row.
//
// The editor commits its row's edit whenever editing ends in it: on Enter
// (which also hands the focus back to the list), when it loses the focus,
// and when it leaves the window. It never deletes itself; the row or the
// view tree does, and each tells the other first so neither keeps a
// dangling pointer.
#pragma once

#include <TextView.h>

class KRecordItem;

class KRecordEditor : public BTextView {
public:
    // row is borrowed; it outlives the editor or calls Forget first.
    KRecordEditor(KRecordItem* row, BRect frame);
    ~KRecordEditor() override;

    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void DetachedFromWindow() override;

    // The one placement rule: the frame is the cell in the parent's own
    // (scrolled) coordinates, which is where a child's frame lives.
    void Place(BRect cell);
    KRecordItem* Row() const { return fRow; }
    void Forget() { fRow = nullptr; }

    // The editor that has the focus in owner's window when it edits a row of
    // owner; NULL otherwise.
    static KRecordEditor* FocusedIn(const BView* owner);

private:
    KRecordItem* fRow; // borrowed, NULL once forgotten
};
