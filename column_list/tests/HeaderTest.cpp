/*
 * Exercises KHeader as a plain container of columns, without any view: layout, insertion and
 * removal, the current column and restoring from archives. Columns are made on the heap and handed
 * over to the header, and the layout is checked through the borders, links and extend flag that
 * the header writes back into them. The restore tests build messages by hand, some of them
 * damaged, and check that a failed restore leaves the existing columns in place.
 */
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>

#include "Header.h"

namespace {

// Tests treat a column that AddColumn accepts as the header's and do not delete it. One that is
// refused or removed belongs to the caller, so those tests hold it in a unique_ptr.
KColumn* make(const char* title, float width, int32 flags = 0, alignment align = B_ALIGN_LEFT,
              bool visible = true) {
    return new KColumn(title, 'test', width, flags, 0, align, visible);
}

class RecordingHeader : public KHeader {
public:
    RecordingHeader() : KHeader(20) {}
    // Logs the column that was current before, so a test can check both the number and the order
    // of the hook calls.
    void ColumnSelected(KColumn* previous) override { calls.push_back(previous); }
    std::vector<KColumn*> calls;
};

TEST(HeaderTest, LayoutSkipsHiddenColumnsAndLinksVisibleOnes) {
    KHeader header(20);
    KColumn* a = make("a", 100);
    KColumn* hidden = make("h", 50, 0, B_ALIGN_LEFT, false);
    KColumn* b = make("b", 60);
    header.AddColumn(a);
    header.AddColumn(hidden);
    header.AddColumn(b);
    // Borders add up over the visible columns only: a ends at 100, the hidden 50 is passed over
    // and b ends at 160. A hidden column has the border -1.
    EXPECT_FLOAT_EQ(a->RightBorder(), 100.0f);
    EXPECT_FLOAT_EQ(a->LeftBorder(), 0.0f);
    EXPECT_FLOAT_EQ(b->RightBorder(), 160.0f);
    EXPECT_FLOAT_EQ(hidden->RightBorder(), -1.0f);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_TRUE(b->IsExtend());
    EXPECT_FALSE(a->IsExtend());

    // Hide is called on the column itself, so Update has to lay the header out again. Then a is
    // the last visible column: it extends and loses its link to b.
    b->Hide();
    header.Update();
    EXPECT_TRUE(a->IsExtend());
    EXPECT_EQ(a->Next(), nullptr);
}

struct ExtendRow {
    const char* what;
    alignment align;
    int32 flags;
    bool extend;
};

class ExtendTest : public ::testing::TestWithParam<ExtendRow> {};

TEST_P(ExtendTest, LastVisibleColumnExtendsOnlyWhenExtendable) {
    KHeader header(20);
    KColumn* first = make("a", 100);
    KColumn* last = make("b", 50, GetParam().flags, GetParam().align);
    header.AddColumn(first);
    header.AddColumn(last);
    EXPECT_EQ(last->IsExtend(), GetParam().extend);
    EXPECT_FALSE(first->IsExtend());
    // Far right of every border: only an extend column claims the point.
    EXPECT_EQ(header.ColumnAt(BPoint(1000, 0), 5), GetParam().extend ? last : nullptr);
    // The tolerance stretches a column to the right of its border: 155 still belongs to the last
    // one, whose border is 150. At 104 the first column wins with tolerance 5, but with 0 the
    // point lies past its border at 100 and goes to the second.
    EXPECT_EQ(header.ColumnAt(BPoint(155, 0), 5), last);
    EXPECT_EQ(header.ColumnAt(BPoint(104, 0), 5), first);
    EXPECT_EQ(header.ColumnAt(BPoint(104, 0), 0), last);
}

// Extending takes left alignment and no K_COLUMN_NOT_EXTENDABLE flag; each row that fails breaks
// just one of the two.
INSTANTIATE_TEST_SUITE_P(Rows, ExtendTest,
                         ::testing::Values(ExtendRow{"left", B_ALIGN_LEFT, 0, true},
                                           ExtendRow{"right", B_ALIGN_RIGHT, 0, false},
                                           ExtendRow{"center", B_ALIGN_CENTER, 0, false},
                                           ExtendRow{"not extendable", B_ALIGN_LEFT,
                                                     K_COLUMN_NOT_EXTENDABLE, false}));

TEST(HeaderTest, AllHiddenFindsNothing) {
    KHeader header(20);
    KColumn* a = make("a", 100, 0, B_ALIGN_LEFT, false);
    header.AddColumn(a);
    EXPECT_FLOAT_EQ(a->RightBorder(), -1.0f);
    EXPECT_FALSE(a->IsExtend());
    EXPECT_EQ(header.ColumnAt(BPoint(0, 0), 0), nullptr);
}

TEST(HeaderTest, InsertionSkipsStickLeftColumns) {
    KHeader header(20);
    header.AddColumn(make("s1", 10, K_COLUMN_STICK_LEFT));
    header.AddColumn(make("s2", 10, K_COLUMN_STICK_LEFT));
    header.AddColumn(make("c", 10));
    KColumn* added = make("new", 10);
    // Index 0 is asked for, but both stick-left columns keep their place in front, so the new
    // column lands at 2, before c.
    EXPECT_TRUE(header.AddColumn(added, 0));
    EXPECT_EQ(header.IndexOfColumn(added), 2);

    // Index 9 lies past the four columns: the call is refused, no unique id is given out and the
    // caller keeps the column.
    std::unique_ptr<KColumn> refused(make("x", 10));
    EXPECT_FALSE(header.AddColumn(refused.get(), 9));
    EXPECT_EQ(refused->UnicID(), -1);
    EXPECT_EQ(header.CountColumns(), 4);
}

TEST(HeaderTest, FirstSelectableBecomesCurrentAndRemovalClearsIt) {
    KHeader header(20);
    KColumn* plain = make("plain", 10);
    KColumn* sel = make("sel", 10, K_COLUMN_SELECTABLE);
    KColumn* sel2 = make("sel2", 10, K_COLUMN_SELECTABLE);
    // A column that is not selectable does not become current when added. The first selectable one
    // does, and a later one does not replace it.
    header.AddColumn(plain);
    EXPECT_EQ(header.CurrentColumn(), nullptr);
    header.AddColumn(sel);
    header.AddColumn(sel2);
    EXPECT_EQ(header.CurrentColumn(), sel);
    EXPECT_TRUE(sel->IsSelected());
    EXPECT_EQ(header.FindColumn("sel2"), sel2);
    EXPECT_EQ(header.PreviousColumn(plain), nullptr);
    EXPECT_EQ(header.NextColumn(plain), sel);

    // Removing the current column leaves none current; the selection does not pass to sel2.
    std::unique_ptr<KColumn> removed(header.RemoveColumn(1));
    EXPECT_EQ(removed.get(), sel);
    EXPECT_EQ(header.CurrentColumn(), nullptr);
    EXPECT_EQ(header.RemoveColumn(5), nullptr);
}

TEST(HeaderTest, SelectUnselectsOldAndCallsHook) {
    RecordingHeader header;
    KColumn* a = make("a", 10, K_COLUMN_SELECTABLE);
    KColumn* b = make("b", 10, K_COLUMN_SELECTABLE);
    header.AddColumn(a);
    header.AddColumn(b);
    // Adding a made it current without calling the hook. The three calls then report a, b and b:
    // selecting the current column again still calls the hook, and so does clearing the selection.
    header.Select(b);
    header.Select(b);
    header.Select(nullptr);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(header.CurrentColumn(), nullptr);
    EXPECT_EQ(header.calls, (std::vector<KColumn*>{a, b, b}));
}

TEST(HeaderTest, MoveAndSwapRelayout) {
    KHeader header(20);
    KColumn* a = make("a", 10);
    KColumn* b = make("b", 20);
    KColumn* c = make("c", 30);
    header.AddColumn(a);
    header.AddColumn(b);
    header.AddColumn(c);
    // The order becomes c, a, b with borders 30, 40, 60. The swap then gives c, b, a.
    header.MoveColumn(c, 0);
    EXPECT_FLOAT_EQ(c->RightBorder(), 30.0f);
    EXPECT_FLOAT_EQ(b->RightBorder(), 60.0f);
    EXPECT_TRUE(b->IsExtend());
    header.SwapColumn(a, b);
    EXPECT_EQ(header.ColumnAt(2), a);
}

TEST(HeaderTest, RestoreWithClearKeepsUniqueIdsGrowingAndSortsAscending) {
    KHeader source(20);
    source.AddColumn(make("a", 10, K_COLUMN_SELECTABLE));
    source.AddColumn(make("b", 20, 0, B_ALIGN_LEFT, false));
    source.ColumnAt(0)->ReverseSortOrder();
    BMessage archive;
    // Both columns are stored although the second argument, the deep flag, is false.
    ASSERT_EQ(source.Archive(&archive, false), B_OK);

    // Five columns use up the ids 0 to 4. Clearing drops the columns but not the counter, so the
    // restored ones get 5 and 6 and no id comes back.
    KHeader header(20);
    for (int i = 0; i < 5; i++)
        header.AddColumn(make("old", 10));
    ASSERT_EQ(header.RestoreFromArchive(&archive, true), B_OK);
    ASSERT_EQ(header.CountColumns(), 2);
    EXPECT_EQ(header.ColumnAt(0)->UnicID(), 5);
    EXPECT_EQ(header.ColumnAt(1)->UnicID(), 6);
    EXPECT_EQ(header.CurrentColumn(), header.ColumnAt(0));
    EXPECT_EQ(header.ColumnAt(0)->SortOrder(), K_SORT_ASCENDING);
    // The second column returns hidden, which makes the first the last visible one, so it extends.
    EXPECT_FALSE(header.ColumnAt(1)->IsVisible());
    EXPECT_TRUE(header.ColumnAt(0)->IsExtend());

    std::unique_ptr<BArchivable> copy(KHeader::Instantiate(&archive));
    ASSERT_NE(dynamic_cast<KHeader*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<KHeader*>(copy.get())->CountColumns(), 2);
}

// The class name also serves as the column's name, which lets a test see from Name() which entry
// was rebuilt.
BMessage column_archive(const char* className, float width = 40.0f) {
    BMessage message;
    message.AddString("class", className);
    message.AddString("column::name", className);
    message.AddFloat("column::width", width);
    message.AddBool("column::visible", true);
    return message;
}

TEST(HeaderTest, OnlyColumnClassesAreRebuilt) {
    BMessage archive;
    BMessage good = column_archive("KColumn");
    // Registered archivable classes that are not columns must not be made.
    BMessage handler = column_archive("BHandler");
    BMessage looper = column_archive("BLooper");
    BMessage unknown = column_archive("NoSuchClass");
    BMessage header = column_archive("KHeader");
    // A good entry follows the refused ones, so a count of two also shows that a refused entry is
    // skipped without ending the restore.
    for (BMessage* m : {&handler, &good, &looper, &unknown, &header, &good})
        archive.AddMessage("header::column", m);

    KHeader restored(20);
    ASSERT_EQ(restored.RestoreFromArchive(&archive, true), B_OK);
    ASSERT_EQ(restored.CountColumns(), 2);
    EXPECT_STREQ(restored.ColumnAt(0)->Name(), "KColumn");
}

class DefaultsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        header.AddColumn(make("default", 80, K_COLUMN_SELECTABLE));
        header.AddColumn(make("other", 40));
    }
    // Besides the columns this checks the selection and the layout: the second border must still
    // be 80 + 40 = 120.
    void ExpectDefaults() {
        ASSERT_EQ(header.CountColumns(), 2);
        EXPECT_STREQ(header.ColumnAt(0)->Name(), "default");
        EXPECT_EQ(header.CurrentColumn(), header.ColumnAt(0));
        EXPECT_FLOAT_EQ(header.ColumnAt(1)->RightBorder(), 120.0f);
    }
    KHeader header{20};
};

TEST_F(DefaultsFixture, DamagedArchivesKeepTheDefaultColumns) {
    // The failing calls all ask for clearing, so the defaults remain only if nothing is dropped
    // before the archive has yielded a usable column.
    EXPECT_NE(header.RestoreFromArchive(nullptr, true), B_OK);
    ExpectDefaults();

    BMessage wrongType;
    // The field is there but holds a string. That is an error, unlike a field that is absent.
    wrongType.AddString("header::column", "garbage");
    EXPECT_NE(header.RestoreFromArchive(&wrongType, true), B_OK);
    ExpectDefaults();

    BMessage nothingUsable;
    BMessage bad = column_archive("KColumn", -3.0f);
    BMessage alien = column_archive("BHandler");
    BMessage noClass;
    noClass.AddFloat("column::width", 10.0f);
    for (BMessage* m : {&bad, &alien, &noClass})
        nothingUsable.AddMessage("header::column", m);
    EXPECT_NE(header.RestoreFromArchive(&nothingUsable, true), B_OK);
    ExpectDefaults();
}

TEST_F(DefaultsFixture, DamagedColumnIsDroppedAmongGoodOnes) {
    BMessage archive;
    BMessage bad = column_archive("KColumn", std::numeric_limits<float>::quiet_NaN());
    BMessage good = column_archive("KColumn", 30.0f);
    archive.AddMessage("header::column", &bad);
    archive.AddMessage("header::column", &good);
    // One usable column is enough for success, and it replaces both defaults.
    ASSERT_EQ(header.RestoreFromArchive(&archive, true), B_OK);
    ASSERT_EQ(header.CountColumns(), 1);
    EXPECT_FLOAT_EQ(header.ColumnAt(0)->Width(), 30.0f);
}

TEST_F(DefaultsFixture, ArchiveWithoutColumns) {
    BMessage empty;
    // A message without columns is valid: without clearing nothing changes, with clearing the
    // header ends up empty.
    EXPECT_EQ(header.RestoreFromArchive(&empty, false), B_OK);
    ExpectDefaults();
    EXPECT_EQ(header.RestoreFromArchive(&empty, true), B_OK);
    EXPECT_EQ(header.CountColumns(), 0);
    EXPECT_EQ(header.CurrentColumn(), nullptr);
}

} // namespace
