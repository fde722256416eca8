// Entry rows over real files: stat cell texts, sorting by every kind of
// column, renames, the attribute cache, and drawing in a headless window.

#include <AttrColumn.h>
#include <EntryColumnCodes.h>
#include <EntryItem.h>
#include <IconCache.h>
#include <IconColumn.h>
#include <StatCell.h>
#include <StatColumn.h>

#include <Bitmap.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <MimeType.h>
#include <Node.h>
#include <TypeConstants.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <KEncapsuledEntry.h>
#include <KVirtualEntry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch folder under the test's TMPDIR.
class Folder {
public:
    // The path is built from the running test's suite and name, so a Folder has to be created
    // while a test runs; outside one, current_test_info() gives null. Two tests of different names
    // therefore never share a folder.
    Folder() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fPath = fs::path(::testing::TempDir()) /
                (std::string(info->test_suite_name()) + "." + info->name());
        for (char& c : fPath)
            if (c == '/')
                c = '/';
        // A run that was cut short leaves its files behind, so the folder is emptied before use; a
        // leftover would otherwise keep its old mode or make a symlink creation fail.
        fs::remove_all(fPath);
        fs::create_directories(fPath);
    }
    ~Folder() { fs::remove_all(fPath); }

    // Writes a file of the given size and returns its full path. The mode is set after the write,
    // so the umask does not alter it and even mode 0 can be asked for. An mtime of 0 leaves the
    // time of writing in place.
    std::string File(const std::string& name, size_t size = 0, mode_t mode = 0644,
                     time_t mtime = 0) const {
        const std::string path = (fs::path(fPath) / name).string();
        // The stream is a temporary, flushed and closed at the end of this statement. The bytes
        // must be on disk before the times are set below, since a later write would move the
        // modification time to now.
        std::ofstream(path) << std::string(size, 'x');
        ::chmod(path.c_str(), mode);
        if (mtime != 0) {
            // The first element is the access time and the second the modification time; both
            // become mtime, with no microseconds.
            struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
            ::utimes(path.c_str(), times);
        }
        return path;
    }
    std::string Dir(const std::string& name) const {
        const std::string path = (fs::path(fPath) / name).string();
        fs::create_directories(path);
        return path;
    }
    std::string Path(const std::string& name) const { return (fs::path(fPath) / name).string(); }

private:
    std::string fPath;
};

// Builds a row at outline level 0 for a path that must exist. A failed lookup is recorded against
// the test with the path, but a row is still returned, so callers need no null check.
std::unique_ptr<KEntryItem> row_for(const std::string& path, icon_size size = B_MINI_ICON) {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
    return std::make_unique<KEntryItem>(&ref, size, 0);
}

// Reads a column's text through a cell made just for this call. The result is a std::string
// because the cell is gone once the function returns, and a bare pointer into it could dangle.
std::string text_of(KEntryItem* row, uint32 stat) {
    KStatCell cell(row, stat);
    return cell.Text();
}

// An entry of a virtual volume: its reference names no real file.
class VolumeEntry : public KVirtualEntry {
public:
    VolumeEntry() : KVirtualEntry("/archive", "member.txt", K_FILE_ENTRY) {}
    bool Exists() override { return true; }
    status_t EnforceDirectory() override { return B_ERROR; }
    bool IsDirectory() override { return false; }
    KPureEntry* Parent() override { return nullptr; }
    status_t Explore(KContents*) override { return B_ERROR; }
    // Gives the same device, node and name as the references the tests pass to their rows, so the
    // entry and its row agree on what they stand for.
    status_t GetRef(entry_ref* ref) override {
        *ref = entry_ref(-3, 7, "member.txt");
        return B_OK;
    }
    // Counts each request before looking at the name, so failed reads count too. The three
    // outcomes are a string longer than a row keeps, a value that is not a string, and no such
    // attribute.
    status_t ReadAttr(const char* name, BMessage* out) override {
        reads++;
        if (std::string(name) == "Audio:Artist")
            return out->AddString(name, std::string(5000, 'v').c_str());
        if (std::string(name) == "Audio:Track")
            return out->AddInt32(name, 3);
        return B_ENTRY_NOT_FOUND;
    }
    int reads = 0;
};

// One case of the cell text table. The mode is octal and applies to files and folders alike, while
// a file is always made 3 bytes long.
struct CellTextRow {
    const char* name;
    mode_t mode;
    bool folder;
    uint32 stat;
    const char* text;
};

class StatCellText : public ::testing::TestWithParam<CellTextRow> {};

TEST_P(StatCellText, ShowsTheField) {
    const CellTextRow& row = GetParam();
    Folder folder;
    // Dir() takes no mode, so a folder gets its permissions in a separate step, before the row is
    // built and its text read.
    std::string path = row.folder ? folder.Dir("item") : folder.File("item", 3, row.mode);
    if (row.folder)
        ::chmod(path.c_str(), row.mode);
    auto item = row_for(path);
    EXPECT_EQ(text_of(item.get(), row.stat), row.text);
}

// Only the nine access bits are spelled out: 04755 shows as rwxr-xr-x, with no mark for the setuid
// bit. A file of mode 0 can still be described, because stat needs search permission on the folder
// and not read permission on the file. An unknown code gives a dash with a space on either side,
// unlike the bare dash for a folder's size.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatCellText,
    ::testing::Values(CellTextRow{"perms_0644", 0644, false, K_STAT_PERMISSIONS, "rw-r--r--"},
                      CellTextRow{"perms_setuid_hidden", 04755, false, K_STAT_PERMISSIONS,
                                  "rwxr-xr-x"},
                      CellTextRow{"perms_none", 0, false, K_STAT_PERMISSIONS, "---------"},
                      CellTextRow{"folder_size_dash", 0755, true, K_STAT_SIZE, "-"},
                      CellTextRow{"file_size", 0644, false, K_STAT_SIZE, "3 bytes"},
                      CellTextRow{"name", 0644, false, K_STAT_NAME, "item"},
                      CellTextRow{"unknown_code", 0644, false, 'zzzz', " - "}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected text is made at run time with the same time value, because %c depends on the
// machine's time zone and locale and no fixed string would hold everywhere.
TEST(StatCellTest, TimesUseTheLocalCalendar) {
    Folder folder;
    const time_t when = 1700000000;
    auto item = row_for(folder.File("dated", 1, 0644, when));
    struct tm parts {};
    ASSERT_NE(localtime_r(&when, &parts), nullptr);
    char expected[64];
    // strftime returns 0 when the text does not fit and then leaves the buffer unspecified, so the
    // test stops here rather than compare against it.
    ASSERT_GT(strftime(expected, sizeof(expected), "%c", &parts), 0u);
    EXPECT_EQ(text_of(item.get(), K_STAT_MODIFIED), expected);
    EXPECT_NE(text_of(item.get(), K_STAT_ACCESSED), "-");
    EXPECT_EQ(text_of(item.get(), K_STAT_PATH), folder.Path("dated"));
}

TEST(StatCellTest, EntriesOfVirtualVolumesShowDashes) {
    // Declared before the item, so it is destroyed after it: the row is given the held entry by
    // pointer and must not outlive it.
    KEncapsuledEntry held(new VolumeEntry());
    entry_ref ref(-3, 7, "member.txt");
    KEntryItem item(&ref, held.Entry(), B_MINI_ICON, 0);
    EXPECT_STREQ(item.Name(), "member.txt");
    for (uint32 stat : {K_STAT_ACCESSED, K_STAT_CREATED, K_STAT_MODIFIED, K_STAT_PERMISSIONS})
        EXPECT_EQ(text_of(&item, stat), "-") << stat;
}

// Follows one row through the icon states. Creating it or changing to another valid size leaves
// the icon pending, and FinishSetup() fetches it.
TEST(EntryItemTest, IconSizesAreValidatedAndIconsFetchedOnDemand) {
    Folder folder;
    // 20 is neither of the two sizes a row takes, 16 and 32, so the row falls back to the mini
    // size.
    auto item = row_for(folder.File("icon"), static_cast<icon_size>(20));
    EXPECT_EQ(item->IconSize(), B_MINI_ICON);
    EXPECT_TRUE(item->IconPending());
    EXPECT_FALSE(item->IsSetup());
    item->FinishSetup();
    EXPECT_FALSE(item->IconPending());
    EXPECT_TRUE(item->IsSetup());
    // Setting the size the row already has must keep the fetched icon; otherwise each repeated
    // call would cost another lookup.
    item->SetIconSize(B_MINI_ICON);
    EXPECT_FALSE(item->IconPending());
    // 64 is refused in the same way as 20 was in the constructor, and the size stays at 16.
    item->SetIconSize(static_cast<icon_size>(64));
    EXPECT_EQ(item->IconSize(), B_MINI_ICON);
    item->SetIconSize(B_LARGE_ICON);
    EXPECT_TRUE(item->IconPending());
    // The icon is still pending at this point and FinishSetup() is not called again, so asking for
    // the cache has to be enough to get an icon of the new size.
    EXPECT_EQ(item->IconCache()->IconWidth(), 32);
}

// The pixels of an icon, row by row, without the bitmap's row padding.
std::vector<uint8> pixels_of(const BBitmap* icon) {
    std::vector<uint8> pixels;
    if (icon == nullptr)
        return pixels;
    // Bounds are inclusive: a mini icon spans 0 to 15, so its edge is 15 + 1 = 16. The same edge
    // serves for the height, and one byte is taken per pixel, so the icon must be square and in
    // B_CMAP8.
    const int32 edge = icon->Bounds().IntegerWidth() + 1;
    const auto* bits = static_cast<const uint8*>(icon->Bits());
    for (int32 y = 0; y < edge; ++y)
        pixels.insert(pixels.end(), bits + y * icon->BytesPerRow(),
                      bits + y * icon->BytesPerRow() + edge);
    return pixels;
}

// The icon a row of `path` shows once drawn; empty when it has none.
std::vector<uint8> row_icon(const std::string& path, icon_size size) {
    auto item = row_for(path, size);
    item->FinishSetup();
    KIconCache* icon = item->IconCache();
    // The width is checked as well, so an icon of the wrong size comes back empty instead of being
    // compared pixel by pixel. The pixels are copied out because the row, and its icon cache with
    // it, ends with this function.
    return icon->HasIcon() && icon->IconWidth() == size ? pixels_of(icon->Icon(size))
                                                        : std::vector<uint8>();
}

// The reference picture for a type, taken from the MIME database rather than from a row. In
// B_CMAP8 each pixel is a palette index, so two icons can be compared byte for byte.
std::vector<uint8> type_icon(const char* type, icon_size size) {
    BBitmap icon(BRect(0, 0, size - 1, size - 1), B_CMAP8);
    EXPECT_EQ(BMimeType(type).GetIcon(&icon, size), B_OK) << type;
    return pixels_of(&icon);
}

enum class LinkLook { kDocument, kFolder, kLink, kLinkedFolder };

struct LinkIconRow {
    const char* name;
    const char* path; // what the row shows, in a folder holding the entries below
    LinkLook look;
};

class LinkIcons : public ::testing::TestWithParam<LinkIconRow> {};

// A link wears the link badge over the icon of what it leads to (the link
// icon itself for a plain document); a broken link shows the link icon.
TEST_P(LinkIcons, ShowWhereTheyLead) {
    const LinkIconRow& row = GetParam();
    Folder folder;
    folder.File("plain", 3);
    folder.Dir("folder");
    // The targets are relative and resolve against the folder that holds the link. to_link leads
    // to to_folder and from there to folder, which makes it a chain of two hops; nowhere is never
    // created.
    fs::create_symlink("plain", folder.Path("to_plain"));
    fs::create_symlink("folder", folder.Path("to_folder"));
    fs::create_symlink("to_folder", folder.Path("to_link"));
    fs::create_symlink("nowhere", folder.Path("broken"));
    for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
        SCOPED_TRACE(size);
        const std::vector<uint8> shown = row_icon(folder.Path(row.path), size);
        const std::vector<uint8> document = type_icon(B_FILE_MIME_TYPE, size);
        const std::vector<uint8> directory = type_icon(B_DIRECTORY_MIME_TYPE, size);
        const std::vector<uint8> link = type_icon(B_SYMLINK_MIME_TYPE, size);
        // Guards the pixel loop below, which indexes four vectors with one counter: each must hold
        // 256 pixels for the mini icon and 1024 for the large one. A row without an icon gives an
        // empty vector and stops here.
        ASSERT_EQ(shown.size(), static_cast<size_t>(size * size)) << "the row has an icon";
        // The badge is found as the pixels where these two icons differ. If they were equal there
        // would be no badge to look for, and a link could not be told from a document.
        ASSERT_NE(link, document) << "the link icon is a document with the link badge";
        switch (row.look) {
        case LinkLook::kDocument:
            EXPECT_TRUE(shown == document) << "the document icon";
            break;
        case LinkLook::kFolder:
            EXPECT_TRUE(shown == directory) << "the folder icon";
            break;
        case LinkLook::kLink:
            EXPECT_TRUE(shown == link) << "the link icon";
            break;
        case LinkLook::kLinkedFolder: {
            // The badge of the link icon, over the folder.
            size_t badge = 0;
            size_t badgeMissing = 0;
            size_t folderLike = 0;
            // Each pixel falls into one of two groups. Where link and document differ it belongs
            // to the badge, and the row must show the link's pixel. Elsewhere it counts as
            // folder-like if it matches the directory icon.
            for (size_t i = 0; i < shown.size(); ++i) {
                if (link[i] != document[i]) {
                    ++badge;
                    badgeMissing += shown[i] != link[i];
                } else if (shown[i] == directory[i]) {
                    ++folderLike;
                }
            }
            EXPECT_GT(badge, 0u);
            EXPECT_EQ(badgeMissing, 0u) << "pixels of the link badge not shown";
            // The share is taken of all pixels, badge included: more than 192 of 256 for the mini
            // icon, more than 768 of 1024 for the large one. A badge covering a quarter of the
            // icon would already fail.
            EXPECT_GT(folderLike, shown.size() * 3 / 4) << "it still looks like a folder";
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkIcons,
    ::testing::Values(LinkIconRow{"plain_file", "plain", LinkLook::kDocument},
                      LinkIconRow{"folder", "folder", LinkLook::kFolder},
                      LinkIconRow{"link_to_a_file", "to_plain", LinkLook::kLink},
                      LinkIconRow{"link_to_a_folder", "to_folder", LinkLook::kLinkedFolder},
                      LinkIconRow{"link_to_a_link", "to_link", LinkLook::kLinkedFolder},
                      LinkIconRow{"broken_link", "broken", LinkLook::kLink}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the layout numbers a row works out in Update(), which has to run before the height and
// text positions are read.
TEST(EntryItemTest, MetricsFollowTheIconAndTheFont) {
    Folder folder;
    BEntry entry(folder.File("metrics").c_str());
    KEntryItem item(&entry, B_LARGE_ICON, 2);
    EXPECT_EQ(item.OutlineLevel(), 2u);
    EXPECT_FALSE(item.IsExpanded());
    BFont font(be_plain_font);
    font_height height{};
    font.GetHeight(&height);
    item.Update(nullptr, &font);
    // The 32 pixels of the large icon plus 2.
    EXPECT_EQ(item.Height(), 34);
    EXPECT_FLOAT_EQ(item.TextHeight(), height.ascent + height.descent);
    // The text is centred on the icon and moved down by 1. With an ascent of 11 and a descent of 3
    // the text is 14 high, its top is (32 - 14) / 2 + 1 = 10, and the inset is 10 + 3 = 13.
    EXPECT_FLOAT_EQ(item.TextTop(), (32 - item.TextHeight()) / 2 + 1);
    EXPECT_FLOAT_EQ(item.TextInset(), item.TextTop() + height.descent);
}

// A sorted set of rows over one folder.
class SortFixture : public ::testing::Test {
protected:
    // Adds the rows in an order that matches none of the expected ones, so a sort that does
    // nothing is noticed. b.txt and c.txt share a size to force a tie. The tests also pick rows by
    // position: rows[0] is b.txt and rows[1] is A.txt.
    void SetUp() override {
        // name, size, mode, mtime
        Add(folder.File("b.txt", 10, 0600, 3000));
        Add(folder.File("A.txt", 300, 0644, 1000));
        Add(folder.File("c.txt", 10, 0640, 2000));
        Add(folder.Dir("Dir"));
        Add(folder.Dir("apps"));
        for (auto& row : rows)
            list.AddItem(row.get());
    }
    // The rows belong to the unique_ptrs in rows and the list has plain pointers to them, so they
    // are taken out before either one is destroyed.
    void TearDown() override { list.MakeEmpty(); }
    void Add(const std::string& path) { rows.push_back(row_for(path)); }

    std::string Order() {
        std::string names;
        for (int32 i = 0; i < list.CountItems(); i++) {
            names += names.empty() ? "" : " ";
            names += static_cast<KEntryItem*>(list.ItemAt(i))->Name();
        }
        return names;
    }
    // The same order through Compare alone.
    std::string CompareOrder(KColumn* column) {
        std::vector<KEntryItem*> sorted;
        for (auto& row : rows)
            sorted.push_back(row.get());
        // A stable sort leaves ties in the order the rows were added, where Dir comes before apps.
        // Compare must therefore break ties by name itself to reach the expected order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](KEntryItem* a, KEntryItem* b) { return a->Compare(column, b) < 0; });
        std::string names;
        for (KEntryItem* row : sorted) {
            names += names.empty() ? "" : " ";
            names += row->Name();
        }
        return names;
    }
    // Adds the column and leaves the list sorted by it in forward order. Selecting the current
    // column again reverses the order, so a column that is already current is sorted directly
    // instead.
    KColumn* Sort(KColumn* column) {
        list.AddColumn(column);
        // The first column added may already be the current one.
        if (list.CurrentColumn() == column)
            list.SortColumn(column);
        else
            list.Select(column);
        return column;
    }

    // Members are destroyed from the last to the first: the list, then the rows, then the folder
    // with its files.
    Folder folder;
    std::vector<std::unique_ptr<KEntryItem>> rows;
    KColumnListView list{BRect(0, 0, 299, 199), "list"};
};

struct SortRow {
    const char* name;
    uint32 stat; // 0: the plain name column
    const char* order;
};

// The parameter comes in through WithParamInterface because SortFixture is already a Test;
// deriving from TestWithParam as well would bring in that base twice.
class SortByColumn : public SortFixture, public ::testing::WithParamInterface<SortRow> {};

// Checks the list's own order, the order given by Compare, and the reversed order after a second
// pick.
TEST_P(SortByColumn, RowsFollowTheColumnsValue) {
    const SortRow& row = GetParam();
    KColumn* column = row.stat == 0 ? new KColumn("Name", K_NAME_COLUMN, 100, 15,
                                                  K_COLUMN_SORT_ON_SELECT, B_ALIGN_LEFT, true)
                                    : new KStatColumn(row.stat, 15, K_COLUMN_SORT_ON_SELECT, true);
    Sort(column);
    EXPECT_EQ(Order(), row.order);
    EXPECT_EQ(CompareOrder(column), row.order);
    list.Select(column); // picked again: reversed
    std::string reversed = row.order;
    std::vector<std::string> words;
    // Splits the expected order at its spaces, which works because no name contains one. For
    // "A.txt apps" the words start at 0 and 6; the last word ends at the string's length, and the
    // next start lies beyond it and ends the loop.
    for (size_t start = 0, end; start <= reversed.size(); start = end + 1) {
        end = reversed.find(' ', start);
        if (end == std::string::npos)
            end = reversed.size();
        words.push_back(reversed.substr(start, end - start));
    }
    std::reverse(words.begin(), words.end());
    std::string expected;
    for (auto& word : words)
        expected += (expected.empty() ? "" : " ") + word;
    // The reversal is a full mirror, ties included: by size, the equal files come back as c.txt
    // b.txt and the folders as Dir apps.
    EXPECT_EQ(Order(), expected);
}

// Names are ordered without regard to case, as byte order would put Dir before apps. Permissions
// rise from 0600 through 0640 and 0644 to the folders, which tie and fall back to their names.
INSTANTIATE_TEST_SUITE_P(
    Columns, SortByColumn,
    ::testing::Values(SortRow{"name_column", 0, "A.txt apps b.txt c.txt Dir"},
                      SortRow{"stat_name", K_STAT_NAME, "A.txt apps b.txt c.txt Dir"},
                      // Folders ("-") first, by name; equal sizes by name.
                      SortRow{"size", K_STAT_SIZE, "apps Dir b.txt c.txt A.txt"},
                      // The folders were made now, after every file's time.
                      SortRow{"modified", K_STAT_MODIFIED, "A.txt c.txt b.txt apps Dir"},
                      SortRow{"perms", K_STAT_PERMISSIONS, "b.txt c.txt A.txt apps Dir"},
                      SortRow{"path", K_STAT_PATH, "A.txt apps b.txt c.txt Dir"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SortFixture, AttributeColumnsSortByTheText) {
    // apps gets no value and Gamma has a capital, so the order shows both where a missing value
    // goes and that case is ignored: by bytes, Gamma would come before alpha.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"b.txt", "beta"}, {"A.txt", "Gamma"}, {"c.txt", "alpha"}, {"Dir", "alpha"}};
    for (auto& [name, value] : values) {
        BNode node(folder.Path(name).c_str());
        BString text(value.c_str());
        ASSERT_EQ(node.WriteAttrString("Test:Tag", &text), B_OK);
    }
    extended_attr_info info("Test:Tag", "Tag", B_STRING_TYPE, true, false, 80, 0);
    KColumn* column = Sort(new KAttrColumn(&info, "text/plain", 15, 0, true));
    // No value first, then alpha (tie: by name), beta, Gamma.
    EXPECT_EQ(Order(), "apps c.txt Dir b.txt A.txt");
    EXPECT_EQ(CompareOrder(column), "apps c.txt Dir b.txt A.txt");
}

// A list may be sorted by key or by Compare, so both have to put any two rows in the same order.
// Each ordered pair is tried, also a row with itself, for a null column, a stat code that does not
// exist and the ordinary kinds.
TEST_F(SortFixture, KeysAndCompareAgreeOnEveryPair) {
    std::vector<KColumn*> columns = {
        nullptr, new KColumn("Name", K_NAME_COLUMN, 100, 15, 0, B_ALIGN_LEFT, true),
        new KIconColumn("", B_MINI_ICON, 0, 0, B_ALIGN_LEFT, true)};
    for (uint32 stat : std::initializer_list<uint32>{K_STAT_SIZE, K_STAT_MODIFIED, K_STAT_CREATED,
                                                     K_STAT_ACCESSED, K_STAT_PERMISSIONS,
                                                     K_STAT_PATH, uint32('zzzz')})
        columns.push_back(new KStatColumn(stat, 15, 0, true));
    for (KColumn* column : columns) {
        if (column != nullptr)
            list.AddColumn(column);
        for (auto& a : rows) {
            for (auto& b : rows) {
                std::string_view ka, kb;
                ASSERT_TRUE(a->GetSortKey(column, &ka));
                ASSERT_TRUE(b->GetSortKey(column, &kb));
                // Both views are read after both calls, so fetching the second key must not spoil
                // the first, even when a and b are the same row.
                const int keyOrder = ka.compare(kb);
                const int32 order = a->Compare(column, b.get());
                // Together with the next check this also covers ties: the keys are equal exactly
                // when Compare gives 0.
                EXPECT_EQ(keyOrder < 0, order < 0) << a->Name() << " " << b->Name();
                EXPECT_EQ(keyOrder > 0, order > 0) << a->Name() << " " << b->Name();
                // Swapping the rows must flip the sign and keep the size of the result. For a row
                // against itself the value equals its own negative, so it can only be 0.
                EXPECT_EQ(order, -b->Compare(column, a.get()));
            }
        }
    }
    KStretchItem plain;
    // An item that is not an entry row has nothing to compare, so it counts as equal.
    EXPECT_EQ(rows[0]->Compare(nullptr, &plain), 0);
}

// A cell is fetched before the rename and kept, to show that the row updates it in place. Code
// holding a cell pointer stays valid across SetTo().
TEST_F(SortFixture, ARenamedRowShowsItsNewNameAndMoves) {
    auto* column = static_cast<KStatColumn*>(Sort(new KStatColumn(K_STAT_PATH, 15, 2, true)));
    KEntryItem* row = rows[0].get(); // b.txt
    KColumnListCell* cell = row->CellForColumn(column);
    ASSERT_NE(cell, nullptr);
    auto* statCell = static_cast<KStatCell*>(cell);
    EXPECT_EQ(std::string(statCell->Text()), folder.Path("b.txt"));

    fs::rename(folder.Path("b.txt"), folder.Path("zz.txt"));
    entry_ref renamed;
    ASSERT_EQ(get_ref_for_path(folder.Path("zz.txt").c_str(), &renamed), B_OK);
    // Only a change of the revision is required, not a particular step, since it is compared for
    // being different.
    const uint32 revision = row->Revision();
    ASSERT_EQ(row->SetTo(&renamed, true), B_OK);
    EXPECT_NE(row->Revision(), revision);
    EXPECT_STREQ(row->Name(), "zz.txt");
    EXPECT_TRUE(row->IconPending());
    // The same cell object now reads the new path.
    EXPECT_EQ(row->CellForColumn(column), cell);
    EXPECT_EQ(std::string(statCell->Text()), folder.Path("zz.txt"));
    // The test sorts again before it looks at the order. The path now ends in zz.txt, which moves
    // the row from the middle to the end.
    list.SortColumn(column);
    EXPECT_EQ(Order(), "A.txt apps c.txt Dir zz.txt");
}

// A row keeps the file details it has read until Refresh() is called, and its cells follow that
// copy and not the disk.
TEST_F(SortFixture, ARefreshedRowReadsItsEntryAgain) {
    KColumn* column = Sort(new KStatColumn(K_STAT_SIZE, 15, 2, true));
    KEntryItem* row = rows[1].get(); // A.txt, the largest
    auto* cell = static_cast<KStatCell*>(row->CellForColumn(column));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(std::string(cell->Text()), "300 bytes");
    ::truncate(folder.Path("A.txt").c_str(), 1);
    // The file is 1 byte long by now, but the row has not been told, so the old text stays.
    EXPECT_EQ(std::string(cell->Text()), "300 bytes");
    row->Refresh();
    EXPECT_EQ(std::string(cell->Text()), "1 bytes");
    list.SortColumn(column);
    // With 1 byte A.txt drops from the largest file to the smallest, below the two of 10, yet the
    // folders still come before it.
    EXPECT_EQ(Order(), "apps Dir A.txt b.txt c.txt");
}

// Drawing a cell makes the row look for the attribute. Not finding it is remembered as a false
// bool under the attribute's name, so later draws need not go back to the disk.
TEST(EntryItemAttrTest, AMissingAttributeIsReadOnce) {
    Folder folder;
    const std::string path = folder.File("song");
    auto row = row_for(path);
    extended_attr_info info("Audio:Artist", "Artist", B_STRING_TYPE, true, false, 80, 0);
    KAttrColumn column(&info, "audio/x-test", 15, 0, true);
    BBitmap* out = nullptr;
    BView* view = make_offscreen_view(BRect(0, 0, 99, 19), &out, true, true);
    ASSERT_NE(view, nullptr);
    // Takes over the bitmap so that it is deleted at the end of the test; the view belongs to the
    // bitmap and goes with it.
    std::unique_ptr<BBitmap> canvas(out);
    row->DrawAttrValue(&column, BRect(0, 0, 99, 19), view);
    canvas->Unlock();
    ASSERT_NE(row->AttrCache(), nullptr);
    // Starts as true, so a false below can only have come from the cache.
    bool marker = true;
    EXPECT_EQ(row->AttrCache()->FindBool("Audio:Artist", &marker), B_OK);
    EXPECT_FALSE(marker);

    // Written later: the row keeps what it read.
    BNode node(path.c_str());
    BString artist("Someone");
    ASSERT_EQ(node.WriteAttrString("Audio:Artist", &artist), B_OK);
    EXPECT_EQ(row->AttrText("Audio:Artist"), nullptr);

    // A fresh row reads it.
    auto fresh = row_for(path);
    // The same file and attribute through a new row: the value is on disk, and only the first
    // row's memory of its absence hid it.
    EXPECT_STREQ(fresh->AttrText("Audio:Artist"), "Someone");
}

TEST(EntryItemAttrTest, LongValuesAreCutAndTerminated) {
    Folder folder;
    const std::string path = folder.File("long");
    BNode node(path.c_str());
    const std::string value(5000, 'q');
    // Written as raw bytes with no zero at the end, so the row has to add the terminator itself.
    // Comparing the whole string below would show any stray bytes after the cut.
    ASSERT_EQ(node.WriteAttr("Test:Long", B_STRING_TYPE, 0, value.data(), value.size()),
              static_cast<ssize_t>(value.size()));
    ASSERT_EQ(node.WriteAttr("Test:Number", B_INT32_TYPE, 0, "\1\0\0\0", 4), 4);
    auto row = row_for(path);
    const char* text = row->AttrText("Test:Long");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), value.substr(0, KEntryItem::kMaxAttrText));
    // The attribute exists but its type is a number, and AttrText() gives null for that instead of
    // converting it.
    EXPECT_EQ(row->AttrText("Test:Number"), nullptr);

    // Values an entry of a virtual volume keeps are cut the same way, and
    // non-string values are not asked for again.
    KEncapsuledEntry held(new VolumeEntry());
    auto* entry = static_cast<VolumeEntry*>(held.Entry());
    entry_ref ref(-3, 7, "member.txt");
    KEntryItem member(&ref, entry, B_MINI_ICON, 0);
    const char* artist = member.AttrText("Audio:Artist");
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(strlen(artist), static_cast<size_t>(KEntryItem::kMaxAttrText));
    EXPECT_EQ(member.AttrText("Audio:Track"), nullptr);
    EXPECT_EQ(member.AttrText("Audio:Track"), nullptr);
    // Three calls above but two reads: one for the artist and one for the track. The second
    // request for the track is answered from what the row remembers.
    EXPECT_EQ(entry->reads, 2);
}

// A shown window with one list, quit at the end.
class ListWindow {
public:
    // The window is made on the heap because it is ended by Quit(), which deletes it. Both it and
    // the list are 400 by 200 pixels, so list and window coordinates are the same.
    ListWindow() : fWindow(new BWindow(BRect(100, 100, 499, 299), "rows", B_TITLED_WINDOW, 0)) {
        list = new KColumnListView(BRect(0, 0, 399, 199), "list");
        fWindow->AddChild(list);
    }
    // The rows belong to the tests, so they leave the list before the window and its views are
    // deleted. The lock keeps the window's thread from drawing meanwhile, and Quit() needs it
    // held. Tests create their rows before the window so that the rows outlive it.
    ~ListWindow() {
        fWindow->Lock();
        list->MakeEmpty();
        fWindow->Quit();
    }
    void Show() {
        fWindow->Show();
        Sync();
    }
    // Returns once the window has handled what was queued before the call. The ping waits its turn
    // in the queue, so its reply means that earlier messages are done; the second wait covers the
    // drawing they caused. Each timeout is 5 seconds, given in microseconds.
    void Sync() {
        ASSERT_EQ(BPrivate::headless::WaitForIdle(), B_OK);
        BMessage ping('tsyn');
        BMessage reply;
        ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 5000000, 5000000), B_OK);
        ASSERT_EQ(BPrivate::headless::WaitForIdle(), B_OK);
    }
    // Runs work with the window locked, as its thread may be using the list and rows at the same
    // time. If the lock fails, work is not run and the test goes on, so results are passed out
    // through captured variables whose starting values differ from the expected ones.
    template <class Work> void Locked(Work work) {
        ASSERT_TRUE(fWindow->Lock());
        work();
        fWindow->Unlock();
    }
    rgb_color Pixel(int32 x, int32 y) {
        BBitmap pixels(BRect(0, 0, 399, 199), B_RGB32);
        if (BPrivate::headless::ReadWindowPixels(fWindow, &pixels) != B_OK)
            return make_color(0, 0, 0, 0);
        // A B_RGB32 pixel takes 4 bytes in the order blue, green, red, alpha. With 1600 bytes per
        // row, the pixel at x 125, y 9 starts at 9 * 1600 + 500 = 14900. x must stay within 0 to
        // 399 and y within 0 to 199.
        const uint8* p =
            static_cast<const uint8*>(pixels.Bits()) + y * pixels.BytesPerRow() + 4 * x;
        return make_color(p[2], p[1], p[0]);
    }

    KColumnListView* list; // owned by the window

private:
    BWindow* fWindow; // owned until Quit
};

int brightness(rgb_color c) {
    return c.red + c.green + c.blue;
}

TEST(EntryItemDrawTest, TheSelectedNameCellGetsADarkBand) {
    Folder folder;
    auto first = row_for(folder.File("a"));
    auto second = row_for(folder.File("b"));
    ListWindow window;
    // icon 0..33, name 34..133, size 134..203
    window.list->AddColumn(new KIconColumn("", B_MINI_ICON, 0x130, 0, B_ALIGN_LEFT, true));
    window.list->AddColumn(new KColumn("Name", K_NAME_COLUMN, 100, 15, 0, B_ALIGN_LEFT, true));
    window.list->AddColumn(new KStatColumn(K_STAT_PERMISSIONS, 15, 0, true));
    window.list->AddItem(first.get());
    window.list->AddItem(second.get());
    window.Show();
    // Selected after the window is shown, so the band has to appear through a redraw; the Sync()
    // that follows waits for it.
    window.Locked([&] { window.list->Select(0); });
    window.Sync();
    float height = 0;
    window.Locked([&] { height = first->Height(); });
    // The 16 pixels of the mini icon plus 2. The sample heights depend on it: 9 is the middle of
    // the first row, and 18 + 9 = 27 the middle of the second.
    EXPECT_EQ(height, 18);
    const int32 y = 9;
    // Near the right edge of the name column, well past its one-letter name, so the sample hits
    // background and not text.
    const int32 nameX = 125;
    const int32 otherX = 200;
    const rgb_color band = window.Pixel(nameX, y);
    const rgb_color beside = window.Pixel(otherX, y);
    // Brightness runs from 0 to 765, and the band must be darker by more than 60. A failed read
    // gives black for both pixels, which fails here too.
    EXPECT_LT(brightness(band) + 60, brightness(beside));
    // The unselected row has no band.
    EXPECT_TRUE(brightness(window.Pixel(nameX, 18 + y)) ==
                brightness(window.Pixel(otherX, 18 + y)));
}

TEST(EntryItemDrawTest, ANarrowIconColumnWidensOnFirstDraw) {
    Folder folder;
    auto row = row_for(folder.File("a"), B_LARGE_ICON);
    ListWindow window;
    auto* icons = new KIconColumn("", B_LARGE_ICON, 0x130, 0, B_ALIGN_LEFT, true);
    // Narrower than the 34 pixels a large icon needs, 32 plus 2, so the first draw has to widen
    // the column. The same draw also fetches the pending icon.
    icons->SetWidth(20);
    window.list->AddColumn(icons);
    window.list->AddColumn(new KColumn("Name", K_NAME_COLUMN, 100, 15, 0, B_ALIGN_LEFT, true));
    window.list->AddItem(row.get());
    window.Show();
    float width = 0;
    bool pending = true;
    window.Locked([&] {
        width = icons->Width();
        pending = row->IconPending();
    });
    EXPECT_EQ(width, 34);
    EXPECT_FALSE(pending);
    EXPECT_EQ(row->IconCache()->IconWidth(), 32);
}

} // namespace
