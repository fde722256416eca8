// KHeader: the ordered set of columns of one list, its current (sort) column,
// the x layout of the visible columns, and the archive of the whole set.
//
// The header owns its columns. Restoring from an archive makes only the
// registered column classes; an archive that is damaged leaves the columns
// the header already has (the list's defaults) untouched.
#pragma once

#include <vector>

#include <Archivable.h>
#include <Point.h>

#include "Column.h"

class KHeader : public BArchivable {
public:
    explicit KHeader(int32 capacity);
    explicit KHeader(BMessage* archive);
    ~KHeader() override;

    status_t Archive(BMessage* archive, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);

    // B_OK; B_BAD_VALUE for a damaged archive, which changes nothing.
    virtual status_t RestoreFromArchive(BMessage* archive, bool clear);
    // Called by Select after the current column changed; previous may be
    // NULL or the same column.
    virtual void ColumnSelected(KColumn* previous);

    int32 CountColumns() const { return static_cast<int32>(fColumns.size()); }
    // Lookups return columns the header keeps owning.
    KColumn* ColumnAt(int32 index) const;
    int32 IndexOfColumn(const KColumn* column) const;
    KColumn* PreviousColumn(const KColumn* column) const;
    KColumn* NextColumn(const KColumn* column) const;
    KColumn* CurrentColumn() const { return fCurrent; }
    KColumn* FindColumn(uint32 ID) const;
    KColumn* FindColumn(const char* title) const;
    // The first visible column that is the extend column or whose right
    // border plus slack reaches point.x.
    KColumn* ColumnAt(BPoint point, float slack) const;

    // Takes ownership on success.
    bool AddColumn(KColumn* column);
    bool AddColumn(KColumn* column, int32 index);
    void MoveColumn(KColumn* column, int32 index);
    void SwapColumn(KColumn* a, KColumn* b);
    // Hands the column back to the caller, undeleted; no Update.
    bool RemoveColumn(KColumn* column);
    KColumn* RemoveColumn(int32 index);

    void Select(KColumn* column);
    void Update();

private:
    bool _Insert(KColumn* column, int32 index);
    void _Clear();

    std::vector<KColumn*> fColumns; // owned
    KColumn* fCurrent = NULL;       // one of fColumns, or NULL
    int32 fNextUnicID = 0;
};
