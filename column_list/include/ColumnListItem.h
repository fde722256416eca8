// KColumnListItem: a row of a column list, drawn one column cell at a time.
//
// The row learns about selection and expansion changes at draw time: the
// list calls UpdateVisibleChange before it draws the cells and
// CommitVisibleChange after, so a change made by a click, a key or code is
// reported once, at the next draw of the row, whatever caused it.
#pragma once

#include <ListItem.h>
#include <Point.h>
#include <Rect.h>

#include <string_view>

class BView;
class KColumn;
class KHeader;

class KColumnListItem : public BListItem {
public:
    explicit KColumnListItem(uint32 outlineLevel = 0, bool expanded = true);
    ~KColumnListItem() override;

    // Does nothing: a column list draws these rows through DrawCell.
    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    void Update(BView* owner, const BFont* font) override;
    virtual void Check();
    // cell is in owner's coordinates; owner's clipping is limited to it.
    // visibleIndex counts the visible columns from 0.
    virtual void DrawCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                          bool complete) = 0;
    virtual void SelectCell(uint32 visibleIndex, KColumn* column, BView* owner, BRect cell,
                            BPoint where);
    virtual void SelectionChanged();
    virtual void ExpandChanged(BView* owner);
    // Ascending order by column (which may be NULL): negative when this row
    // comes first. Overrides must be a strict weak order over the rows of a
    // list: the sorts rely on it.
    virtual int32 Compare(KColumn* column, const BListItem* other) const;
    // Optional: a key that orders this row in column exactly as Compare
    // does, compared byte by byte (a shorter key first when one is the
    // start of the other). *key must stay valid until the row changes. When
    // every row of a flat list has one, the list sorts the keys instead of
    // calling Compare. Answers false here.
    virtual bool GetSortKey(KColumn* column, std::string_view* key) const;

    void UpdateVisibleChange(BView* owner);
    void CommitVisibleChange();
    bool SelectionChanging() const { return fSelectionChanging; }
    bool ExpandChanging() const { return fExpandChanging; }

    // Borrowed: the header whose current column the sorts read.
    KHeader* Header() const { return fHeader; }
    void SetHeader(KHeader* header) { fHeader = header; }

private:
    KHeader* fHeader = nullptr;
    bool fLastSelected;
    bool fLastExpanded;
    bool fSelectionChanging = false;
    bool fExpandChanging = false;
};
