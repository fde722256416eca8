/*
 * Keeps an ordered set of columns, owns them, and tracks which one is current. Both AddColumn
 * forms go through _Insert, which refuses duplicates and may pick the first current column; Update
 * then recomputes the borders, links and extension that hit testing and drawing rely on. Select
 * changes the current column and reports it through the ColumnSelected hook, where a list can
 * sort. Archiving nests one message per column, and restoring builds all the replacements before
 * it touches the existing set.
 */
#include "Header.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <Message.h>

#include "ColumnClasses.h"

namespace {

const bool kRegistered = BPrivate::register_archivable_class("KHeader", KHeader::Instantiate);

// Capacity is only a hint; an archive's count must not size an allocation.
constexpr int32 kMaxReserve = 64;
constexpr int32 kDefaultCapacity = 20;

void reserve(std::vector<KColumn*>& columns, int32 capacity) {
    columns.reserve(static_cast<size_t>(std::clamp<int32>(capacity, 0, kMaxReserve)));
}

// The last "class" name of an archive, or NULL.
const char* archived_class(const BMessage& archive) {
    type_code type = 0;
    int32 count = 0;
    if (archive.GetInfo("class", &type, &count) != B_OK || type != B_STRING_TYPE || count < 1)
        return NULL;
    const char* name = NULL;
    if (archive.FindString("class", count - 1, &name) != B_OK)
        return NULL;
    return name;
}

} // namespace

KHeader::KHeader(int32 capacity) {
    reserve(fColumns, capacity);
}

KHeader::KHeader(BMessage* archive) : BArchivable(archive) {
    int32 count = 0;
    type_code type = 0;
    // Without a column count to go by, the default is used; either way the reserve helper caps the
    // value.
    if (archive == NULL || archive->GetInfo("header::column", &type, &count) != B_OK)
        count = kDefaultCapacity;
    reserve(fColumns, count);
    RestoreFromArchive(archive, false);
}

KHeader::~KHeader() {
    _Clear();
}

status_t KHeader::Archive(BMessage* archive, bool) const {
    if (archive == NULL)
        return B_BAD_VALUE;
    status_t status = BArchivable::Archive(archive, true);
    BMessage message;
    for (KColumn* column : fColumns) {
        if (status != B_OK)
            break;
        // The message is reused, so without this each column would also carry the fields of the
        // ones before it.
        message.MakeEmpty();
        status = column->Archive(&message, true);
        if (status == B_OK)
            status = archive->AddMessage("header::column", &message);
    }
    return status;
}

BArchivable* KHeader::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "KHeader"))
        return NULL;
    return new KHeader(archive);
}

status_t KHeader::RestoreFromArchive(BMessage* archive, bool clear) {
    if (archive == NULL)
        return B_BAD_VALUE;
    type_code type = 0;
    int32 count = 0;
    // An archive without any column field is accepted; with clear set it leaves the header empty.
    bool hasColumns = archive->GetInfo("header::column", &type, &count) == B_OK;
    if (hasColumns && type != B_MESSAGE_TYPE)
        return B_BAD_VALUE;

    // Build the whole set first so a damaged archive cannot leave the list
    // without columns.
    std::vector<std::unique_ptr<KColumn>> restored;
    BMessage message;
    for (int32 index = 0; archive->FindMessage("header::column", index, &message) == B_OK;
         index++) {
        instantiation_func make = BPrivate::find_column_class(archived_class(message));
        if (make == NULL)
            continue;
        // The smart pointer frees an object that turns out not to be a usable column. Ownership
        // moves to the restored set only after both checks.
        std::unique_ptr<BArchivable> object(make(&message));
        KColumn* column = dynamic_cast<KColumn*>(object.get());
        if (column == NULL || column->InitCheck() != B_OK)
            continue;
        object.release();
        restored.emplace_back(column);
    }
    // Single unusable columns are skipped, but if none of the archived ones survives, the current
    // set stays as it was.
    if (hasColumns && restored.empty())
        return B_BAD_VALUE;

    if (clear) {
        fCurrent = NULL;
        _Clear();
    }
    for (auto& column : restored) {
        // The header takes ownership only when the insertion succeeds; a refused column is still
        // deleted by its smart pointer.
        if (AddColumn(column.get()))
            column.release();
    }
    Update();
    return B_OK;
}

void KHeader::ColumnSelected(KColumn*) {}

KColumn* KHeader::ColumnAt(int32 index) const {
    if (index < 0 || index >= CountColumns())
        return NULL;
    return fColumns[static_cast<size_t>(index)];
}

int32 KHeader::IndexOfColumn(const KColumn* column) const {
    auto found = std::find(fColumns.begin(), fColumns.end(), column);
    return found == fColumns.end() ? -1 : static_cast<int32>(found - fColumns.begin());
}

KColumn* KHeader::PreviousColumn(const KColumn* column) const {
    int32 index = IndexOfColumn(column);
    // For the first column this asks for index -1, which ColumnAt answers with NULL.
    return index < 0 ? NULL : ColumnAt(index - 1);
}

KColumn* KHeader::NextColumn(const KColumn* column) const {
    int32 index = IndexOfColumn(column);
    return index < 0 ? NULL : ColumnAt(index + 1);
}

KColumn* KHeader::FindColumn(uint32 ID) const {
    for (KColumn* column : fColumns) {
        if (column->ID() == ID)
            return column;
    }
    return NULL;
}

KColumn* KHeader::FindColumn(const char* title) const {
    if (title == NULL)
        return NULL;
    for (KColumn* column : fColumns) {
        if (std::strcmp(column->Name(), title) == 0)
            return column;
    }
    return NULL;
}

KColumn* KHeader::ColumnAt(BPoint point, float slack) const {
    // Columns run left to right, so the first border that reaches the point wins. With borders at
    // 50 and 130 and a slack of 4, x = 53 still hits the first column, while x = 55 hits the
    // second. An extended column takes everything further right.
    for (KColumn* column : fColumns) {
        if (!column->IsVisible())
            continue;
        if (column->IsExtend() || column->RightBorder() + slack >= point.x)
            return column;
    }
    return NULL;
}

bool KHeader::AddColumn(KColumn* column) {
    return _Insert(column, CountColumns());
}

bool KHeader::AddColumn(KColumn* column, int32 index) {
    // Steps over columns stuck to the left: if columns 0 and 1 are stuck, a request for index 0
    // inserts at 2. The loop ends at the latest where ColumnAt returns NULL, past the last column.
    while (KColumn* there = ColumnAt(index)) {
        if ((there->Flags() & K_COLUMN_STICK_LEFT) == 0)
            break;
        index++;
    }
    return _Insert(column, index);
}

bool KHeader::_Insert(KColumn* column, int32 index) {
    // An index equal to the count appends. A refused column is not taken over, so it still belongs
    // to the caller.
    if (column == NULL || index < 0 || index > CountColumns() || IndexOfColumn(column) >= 0)
        return false;
    fColumns.insert(fColumns.begin() + index, column);
    column->SetUnicID(fNextUnicID++);
    // The first selectable column becomes current without a ColumnSelected call, so adding columns
    // does not trigger a sort.
    if (fCurrent == NULL && (column->Flags() & K_COLUMN_SELECTABLE) != 0) {
        fCurrent = column;
        column->Select(true);
    }
    Update();
    return true;
}

void KHeader::MoveColumn(KColumn* column, int32 index) {
    int32 from = IndexOfColumn(column);
    if (from < 0)
        return;
    fColumns.erase(fColumns.begin() + from);
    // The clamp follows the erase, so the index counts positions without the moved column: among
    // four columns, a request for 9 becomes 3, the end.
    index = std::clamp<int32>(index, 0, CountColumns());
    fColumns.insert(fColumns.begin() + index, column);
    Update();
}

void KHeader::SwapColumn(KColumn* a, KColumn* b) {
    int32 to = IndexOfColumn(b);
    if (to < 0 || IndexOfColumn(a) < 0)
        return;
    MoveColumn(a, to);
}

bool KHeader::RemoveColumn(KColumn* column) {
    int32 index = IndexOfColumn(column);
    return index >= 0 && RemoveColumn(index) != NULL;
}

KColumn* KHeader::RemoveColumn(int32 index) {
    KColumn* column = ColumnAt(index);
    if (column == NULL)
        return NULL;
    // The column is unlinked but not deleted; from here on it belongs to the caller.
    fColumns.erase(fColumns.begin() + index);
    if (column == fCurrent)
        fCurrent = NULL;
    return column;
}

void KHeader::Select(KColumn* column) {
    KColumn* previous = fCurrent;
    if (previous != NULL)
        previous->Select(false);
    // The new current column must be in place before the hook runs, because KColumnList reads it
    // there and compares it with the previous one. Selecting the same column again therefore
    // reverses the sort order when that column sorts on selection.
    fCurrent = column;
    if (column != NULL)
        column->Select(true);
    ColumnSelected(previous);
}

void KHeader::Update() {
    float x = 0.0f;
    KColumn* last = NULL;
    for (KColumn* column : fColumns) {
        if (!column->IsVisible())
            continue;
        if (last != NULL)
            last->fNext = column;
        // Right borders are running sums over the visible columns: widths 50 and 80 give borders
        // 50 and 130.
        x += column->Width();
        column->SetRightBorder(x);
        column->SetExtend(false);
        last = column;
    }
    if (last != NULL) {
        last->fNext = NULL;
        // Only the last visible column may stretch over the remaining width, and only if it is
        // left aligned and its flags allow it.
        last->SetExtend(last->Alignment() == B_ALIGN_LEFT &&
                        (last->Flags() & K_COLUMN_NOT_EXTENDABLE) == 0);
    }
}

void KHeader::_Clear() {
    // The current column is one of those deleted below, so the pointer is dropped first.
    fCurrent = NULL;
    for (KColumn* column : fColumns)
        delete column;
    fColumns.clear();
}
