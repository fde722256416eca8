// KColumn: one archivable column of a list: title, four-character ID, width,
// behaviour flags and layout state kept by the owning KHeader.
//
// The layout fields (right border, next visible column, extend state) are
// only written by KHeader::Update; setters here change a field and nothing
// else, so a caller batches changes and lays out once.
#pragma once

#include <Archivable.h>
#include <InterfaceDefs.h>
#include <Rect.h>
#include <String.h>

class BFont;
class BView;
class BPopUpMenu;
class BMenuItem;
class KHeader;
class KColumnListItem;
class KColumnListCell;

enum {
    K_COLUMN_SELECTABLE = 0x1,
    K_COLUMN_MOVABLE = 0x2,
    K_COLUMN_RESIZABLE = 0x4,
    K_COLUMN_HIDDABLE = 0x8,
    K_COLUMN_RELATIVE = 0x10,
    K_COLUMN_STICK_LEFT = 0x20,
    K_COLUMN_NOT_EXTENDABLE = 0x40,
    K_COLUMN_NO_HEADER = 0x80,
    K_COLUMN_KEEP_VISIBLE = 0x100,
};

enum {
    K_COLUMN_REDRAW_ON_SELECT = 0x1,
    K_COLUMN_SORT_ON_SELECT = 0x2,
};

enum : uint32 {
    K_LABEL_COLUMN_ID = 'LABL',
    K_TEXT_COLUMN_ID = 'TEXT',
};

enum sort_order {
    K_SORT_ASCENDING = 0,
    K_SORT_DESCENDING = 1,
};

class KColumn : public BArchivable {
public:
    KColumn(const char* title, uint32 ID, float width, int32 flags, int32 actionFlags,
            alignment align, bool visible);
    explicit KColumn(BMessage* archive);
    ~KColumn() override;

    status_t Archive(BMessage* archive, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);

    // B_OK, or an error when a restored column is unusable (the header then
    // drops it).
    virtual status_t InitCheck();
    // Draws text in rect, kTextMargin in from the side of the alignment,
    // with its baseline on rect's bottom. Text wider than rect less both
    // margins is shortened at its end, with an ellipsis, to fit.
    virtual void DrawAdjustedString(BView* view, BRect rect, const char* text);
    virtual void BuildPopupMenu(BPopUpMenu* menu);
    virtual bool PopupMenuAction(KHeader* header, BMenuItem* item, BMessage* message);
    // *out gets a new cell owned by item, or NULL with B_BAD_TYPE.
    virtual status_t MakeCellForItem(KColumnListItem* item, KColumnListCell** out);

    int32 Flags() const { return fFlags; }
    void SetFlags(int32 flags) { fFlags = flags; }
    int32 ActionFlags() const { return fActionFlags; }
    const char* Name() const { return fTitle.String(); }
    void SetName(const char* title) { fTitle = title != NULL ? title : ""; }
    uint32 ID() const { return fID; }
    int32 UnicID() const { return fUnicID; }
    void SetUnicID(int32 id) { fUnicID = id; }
    float Width() const { return fWidth; }
    void SetWidth(float width) { fWidth = width; }
    float RightBorder() const { return fRightBorder; }
    void SetRightBorder(float x) { fRightBorder = x; }
    float LeftBorder() const { return fRightBorder - fWidth; }
    float MinWidth() const { return fMinWidth; }
    void SetMinWidth(float width) { fMinWidth = width; }
    bool IsVisible() const { return fVisible; }
    void Show() { fVisible = true; }
    void Hide() { fVisible = false; }
    void ToggleVisibility() { fVisible = !fVisible; }
    bool IsSelected() const { return fSelected; }
    void Select(bool selected) { fSelected = selected; }
    bool IsExtend() const { return fExtend; }
    void SetExtend(bool extend) { fExtend = extend; }
    alignment Alignment() const { return fAlignment; }
    void SetAlignment(alignment align) { fAlignment = align; }
    sort_order SortOrder() const { return fSortOrder; }
    void SetSortOrder(sort_order order) { fSortOrder = order; }
    void ReverseSortOrder() {
        fSortOrder = fSortOrder == K_SORT_ASCENDING ? K_SORT_DESCENDING : K_SORT_ASCENDING;
    }
    // Not owned: the next visible column of the same header, or NULL.
    KColumn* Next() const { return fNext; }

    // The room DrawAdjustedString leaves between its text and either side
    // of its rect, and the inset of a title's rect in its head in the
    // header bar.
    static constexpr float kTextMargin = 5.0f;
    static constexpr float kTitleInset = 5.0f;

    // The narrowest width at which the header bar shows the title whole, in
    // font and in its italic face (the current column's), and a row shows a
    // text textWidth wide whole in a cell whose text rect it insets by
    // cellInset on each side.
    float FittingWidth(const BFont& font, float textWidth, float cellInset) const;

private:
    friend class KHeader;

    int32 fFlags;
    int32 fActionFlags;
    BString fTitle;
    uint32 fID;
    int32 fUnicID = -1;
    float fWidth;
    float fRightBorder = -1.0f;
    float fMinWidth = 20.0f;
    bool fVisible;
    bool fSelected = false;
    bool fExtend = false;
    alignment fAlignment;
    sort_order fSortOrder = K_SORT_ASCENDING;
    KColumn* fNext = NULL;
    status_t fInitStatus = B_OK;
};
