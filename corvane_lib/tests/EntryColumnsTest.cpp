// The entry columns: stat titles, archive round trips through a header,
// attribute columns from the MIME database and the icon size pop-up.

#include <AttrColumn.h>
#include <EntryColumnCodes.h>
#include <EntryItem.h>
#include <IconColumn.h>
#include <StatColumn.h>

#include <Font.h>
#include <Header.h>
#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>
#include <MimeType.h>
#include <PopUpMenu.h>

#include <gtest/gtest.h>

#include "ColumnFitFixture.h"

#include <atomic>
#include <memory>
#include <string>

namespace {

// With exact set the width must match; otherwise it is a lower bound, because the real width
// depends on how wide the field's texts are in the font.
struct StatTitleRow {
    const char* name;
    uint32 stat;
    const char* title;
    float width; // at least; exactly for fields without a widest value
    bool exact;
    alignment align;
};

class StatTitles : public ::testing::TestWithParam<StatTitleRow> {};

TEST_P(StatTitles, TheCodeGivesTitleWidthAndAlignment) {
    const StatTitleRow& row = GetParam();
    KStatColumn column(row.stat, 15, 2, true);
    EXPECT_STREQ(column.Name(), row.title);
    if (row.exact) {
        EXPECT_EQ(column.Width(), row.width);
    } else {
        EXPECT_GE(column.Width(), row.width);
    }
    EXPECT_EQ(column.Alignment(), row.align);
    EXPECT_EQ(column.ID(), K_STAT_COLUMN);
    EXPECT_EQ(column.Stat(), row.stat);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StatTitles,
    ::testing::Values(
        StatTitleRow{"accessed", K_STAT_ACCESSED, "Acceded", 100, false, B_ALIGN_LEFT},
        StatTitleRow{"created", K_STAT_CREATED, "Created", 100, false, B_ALIGN_LEFT},
        StatTitleRow{"modified", K_STAT_MODIFIED, "Modified", 100, false, B_ALIGN_LEFT},
        StatTitleRow{"name", K_STAT_NAME, "Name", 80, true, B_ALIGN_LEFT},
        StatTitleRow{"path", K_STAT_PATH, "Path", 100, true, B_ALIGN_LEFT},
        StatTitleRow{"perms", K_STAT_PERMISSIONS, "Perms", 55, false, B_ALIGN_LEFT},
        StatTitleRow{"size", K_STAT_SIZE, "Size", 70, false, B_ALIGN_RIGHT},
        StatTitleRow{"unknown", 'zzzz', "???", 30, false, B_ALIGN_LEFT}),
    [](const auto& info) { return std::string(info.param.name); });

// A variation of the plain font to which a column is fitted.
struct FitFont {
    const char* name;
    float size;
    uint16 face;
};

// The parameter is the stat code.
class StatColumnFit : public ::testing::TestWithParam<uint32> {};

// Made in code, a column shows its title and every value its field can
// take whole, in the plain font the lists draw in; fitted to another font,
// in that one. Fitting never narrows a column the user widened.
TEST_P(StatColumnFit, DefaultWidthsShowTheTitleAndEveryValueWhole) {
    const uint32 stat = GetParam();
    // Built once and measured against every font below. The list is empty for names, paths and the
    // unknown code, so for those only the title check and the final width check have any force.
    const std::vector<std::string> texts = column_fit_test::StatTexts(stat);
    KStatColumn column(stat, 15, 2, true);
    // Comparing with "" makes a failure print the text that does not fit.
    EXPECT_EQ(column_fit_test::FirstShortened(column, *be_plain_font, texts), "")
        << column.Name() << " " << column.Width();
    EXPECT_TRUE(column_fit_test::TitleShowsWhole(column, *be_plain_font)) << column.Name();
    for (const FitFont& spec :
         {FitFont{"small", 9, B_REGULAR_FACE}, FitFont{"large", 20, B_REGULAR_FACE},
          FitFont{"bold", 14, B_BOLD_FACE}}) {
        SCOPED_TRACE(spec.name);
        BFont font(be_plain_font);
        font.SetSize(spec.size);
        font.SetFace(spec.face);
        KStatColumn fitted(stat, 15, 2, true);
        // Starting from width 1 shows that the room comes from FitToFont and not from the width
        // the constructor chose.
        fitted.SetWidth(1);
        fitted.FitToFont(font);
        EXPECT_EQ(column_fit_test::FirstShortened(fitted, font, texts), "")
            << fitted.Name() << " " << fitted.Width();
        EXPECT_TRUE(column_fit_test::TitleShowsWhole(fitted, font)) << fitted.Name();
    }
    // Far wider than the column needs in the plain font, so fitting has no reason to change it.
    column.SetWidth(500);
    column.FitToFont(*be_plain_font);
    EXPECT_EQ(column.Width(), 500);
}

INSTANTIATE_TEST_SUITE_P(Fields, StatColumnFit,
                         ::testing::Values(K_STAT_ACCESSED, K_STAT_CREATED, K_STAT_MODIFIED,
                                           K_STAT_NAME, K_STAT_PATH, K_STAT_PERMISSIONS,
                                           K_STAT_SIZE, 'zzzz'),
                         [](const auto& info) {
                             // The code's four characters.
                             std::string name;
                             // Takes the code's bytes from the highest down, so 'zzzz' is named
                             // "zzzz". Test names may hold only letters, digits and underscores
                             // and must be unique, which the codes used here have to respect.
                             for (int shift = 24; shift >= 0; shift -= 8)
                                 name += static_cast<char>((info.param >> shift) & 0xff);
                             return name;
                         });

// The cell pointer starts as a non-null marker that is never followed, so the last check proves
// that a refused row sets it to NULL rather than leaving it as it was.
TEST(StatColumnTest, OnlyEntryRowsGetCells) {
    KStatColumn column(K_STAT_SIZE, 0, 0, true);
    KColumnListCell* cell = reinterpret_cast<KColumnListCell*>(1);
    KStretchItem plain;
    EXPECT_EQ(column.MakeCellForItem(&plain, &cell), B_MISMATCHED_VALUES);
    EXPECT_EQ(cell, nullptr);
}

// A type with two string attributes, installed in the test's own MIME
// database.
constexpr const char* kType = "text/x-corvane-test";

// Several tests call this in one run, so B_FILE_EXISTS is as good as a fresh install. A failed
// ASSERT ends only this helper, not the test that called it.
void install_test_type() {
    BMimeType type(kType);
    status_t status = type.Install();
    ASSERT_TRUE(status == B_OK || status == B_FILE_EXISTS) << status;
    BMessage info;
    // The last two values are the width and the alignment. They differ between the attributes, 120
    // and 0 against 90 and 1, so a test can tell from a column's layout which description it was
    // made from.
    extended_attr_info artist("Audio:Artist", "Artist", B_STRING_TYPE, true, true, 120, 0);
    extended_attr_info album("Audio:Album", "Album", B_STRING_TYPE, true, true, 90, 1);
    ASSERT_EQ(add_attr_info(&info, &artist), B_OK);
    ASSERT_EQ(add_attr_info(&info, &album), B_OK);
    ASSERT_EQ(type.SetAttrInfo(&info), B_OK);
}

// Archives a header holding column and a size column and restores it into
// a fresh header (a header whose every column is dropped refuses the
// archive, hence the second column).
std::unique_ptr<KHeader> round_trip(KColumn* column, BMessage* edit = nullptr) {
    // This header ends with the function, so callers examine only the restored columns and do not
    // touch the column they passed in afterwards.
    KHeader header(4);
    header.AddColumn(column);
    header.AddColumn(new KStatColumn(K_STAT_SIZE, 0, 0, true));
    BMessage archive;
    EXPECT_EQ(header.Archive(&archive), B_OK);
    // With edit, the first column's archive loses its attribute description, then every field
    // named in edit, and then receives edit's non-empty strings.
    if (edit != nullptr) {
        BMessage columnArchive;
        EXPECT_EQ(archive.FindMessage("header::column", 0, &columnArchive), B_OK);
        for (const char* field : {"attr:name", "attr:public_name", "attr:type", "attr:viewable",
                                  "attr:editable", "attr:width", "attr:alignment"})
            columnArchive.RemoveName(field);
        char* name = nullptr;
        type_code type = 0;
        int32 count = 0;
        // Removal has to come first: AddString on a name that is already there adds a second value
        // behind the old one, and a lookup would still find the old one.
        for (int32 i = 0; edit->GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++)
            columnArchive.RemoveName(name);
        const char* text = nullptr;
        for (int32 i = 0; edit->GetInfo(B_STRING_TYPE, i, &name, &type, &count) == B_OK; i++) {
            // An empty value only removes the field.
            if (edit->FindString(name, &text) == B_OK && text[0] != '\0')
                columnArchive.AddString(name, text);
        }
        // FindMessage filled a separate message, so the edited one must be put back to take
        // effect.
        archive.ReplaceMessage("header::column", 0, &columnArchive);
    }
    auto restored = std::make_unique<KHeader>(4);
    EXPECT_EQ(restored->RestoreFromArchive(&archive, true), B_OK);
    return restored;
}

TEST(EntryColumnArchiveTest, StatColumnsKeepTheirArchivedLayout) {
    // Hidden here and centred below, while a new modified column is left-aligned, so these values
    // can come back only through the archive.
    auto* column = new KStatColumn(K_STAT_MODIFIED, 15, 2, false);
    column->SetWidth(140);
    column->SetAlignment(B_ALIGN_CENTER);
    auto header = round_trip(column);
    ASSERT_EQ(header->CountColumns(), 2);
    auto* restored = dynamic_cast<KStatColumn*>(header->ColumnAt(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Stat(), K_STAT_MODIFIED);
    EXPECT_EQ(restored->Width(), 140);
    EXPECT_EQ(restored->Alignment(), B_ALIGN_CENTER);
    EXPECT_STREQ(restored->Name(), "Modified");
    EXPECT_FALSE(restored->IsVisible());
}

TEST(EntryColumnArchiveTest, IconColumnsAreAlways34Wide) {
    auto* column = new KIconColumn("", B_LARGE_ICON, 0x130, 0, B_ALIGN_LEFT, true);
    EXPECT_EQ(column->Width(), 34);
    // The width of 80 is set before archiving and must not survive: the restored column is 34 wide
    // again.
    column->SetWidth(80);
    auto header = round_trip(column);
    ASSERT_EQ(header->CountColumns(), 2);
    auto* restored = dynamic_cast<KIconColumn*>(header->ColumnAt(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Width(), 34);
    EXPECT_EQ(restored->IconSize(), B_LARGE_ICON);
}

TEST(EntryColumnArchiveTest, IconSizesFromArchivesAreValidated) {
    // The source is large, so a mini result below shows the fallback at work and not a size left
    // over from the source.
    KIconColumn source("", B_LARGE_ICON, 0, 0, B_ALIGN_LEFT, true);
    // Zero, a size between the two valid ones, a negated valid size and a huge one: none may reach
    // the column from an archive.
    for (int32 stored : {0, 24, -32, 1 << 30}) {
        BMessage archive;
        ASSERT_EQ(source.Archive(&archive), B_OK);
        archive.ReplaceInt32("icon_column::which", stored);
        KIconColumn restored(&archive);
        EXPECT_EQ(restored.IconSize(), B_MINI_ICON) << stored;
    }
    EXPECT_TRUE(is_valid_icon_size(16));
    EXPECT_TRUE(is_valid_icon_size(32));
    EXPECT_FALSE(is_valid_icon_size(64));
}

// Unlike a stat column, an attribute column does not keep a width the user set: 300 goes into the
// archive and the description's 90 comes back. Alignment 1 in the description is B_ALIGN_RIGHT.
TEST(EntryColumnArchiveTest, AttributeColumnsTakeTheirLayoutFromTheDescription) {
    install_test_type();
    extended_attr_info album("Audio:Album", "Album", B_STRING_TYPE, true, true, 90, 1);
    auto* column = new KAttrColumn(&album, kType, 15, 1, true);
    // The column adds K_COLUMN_SORT_ON_SELECT to the flags it was given.
    EXPECT_EQ(column->ActionFlags(), 1 | K_COLUMN_SORT_ON_SELECT);
    EXPECT_STREQ(column->Name(), "Album");
    EXPECT_EQ(column->Width(), 90);
    EXPECT_EQ(column->Alignment(), B_ALIGN_RIGHT);
    column->SetWidth(300);
    auto header = round_trip(column);
    ASSERT_EQ(header->CountColumns(), 2);
    auto* restored = dynamic_cast<KAttrColumn*>(header->ColumnAt(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Width(), 90);
    EXPECT_STREQ(restored->AttrName(), "Audio:Album");
    EXPECT_STREQ(restored->MimeString(), kType);
    EXPECT_EQ(restored->InitCheck(), B_OK);
}

// The described width is the default, but never narrower than the title.
TEST(AttrColumnTest, ANarrowDescriptionStillShowsTheTitleWhole) {
    // The description is passed in directly, so the attribute need not exist in the MIME database.
    // Its width of 20 is far too small for a title of 18 characters.
    extended_attr_info rate("Audio:Rate", "Sampling rate (Hz)", B_STRING_TYPE, true, true, 20, 0);
    KAttrColumn column(&rate, kType, 15, 1, true);
    EXPECT_TRUE(column_fit_test::TitleShowsWhole(column, *be_plain_font)) << column.Width();
    EXPECT_GT(column.Width(), 20);
}

// A null mime removes the archived type; a null attr leaves whatever Archive wrote under that
// name. The title is read only for rows that are kept.
struct AttrRestoreRow {
    const char* name;
    const char* mime;
    const char* attr;
    bool kept;
    const char* title;
};

class AttrRestore : public ::testing::TestWithParam<AttrRestoreRow> {};

// Archives that lost the description restore from the MIME database, or
// are dropped by the header.
TEST_P(AttrRestore, AnArchiveWithoutDescriptionUsesTheDatabase) {
    const AttrRestoreRow& row = GetParam();
    install_test_type();
    // Every row starts from the Artist column with width 120, while the kept row asks for Album,
    // so its title and width can come only from the database.
    extended_attr_info artist("Audio:Artist", "Artist", B_STRING_TYPE, true, true, 120, 0);
    BMessage edit;
    if (row.mime != nullptr)
        edit.AddString("attr_column::mime", row.mime);
    if (row.attr != nullptr)
        edit.AddString("attr_column::attr", row.attr);
    // The "attr_column::mime" that Archive wrote is removed for the rows
    // without a type.
    if (row.mime == nullptr)
        edit.AddString("attr_column::mime", "");
    auto header = round_trip(new KAttrColumn(&artist, kType, 15, 1, true), &edit);
    // A dropped column leaves just the size column that round_trip adds.
    ASSERT_EQ(header->CountColumns(), row.kept ? 2 : 1);
    if (row.kept) {
        auto* restored = dynamic_cast<KAttrColumn*>(header->ColumnAt(0));
        ASSERT_NE(restored, nullptr);
        EXPECT_STREQ(restored->Name(), row.title);
        // Album's width in the database, not the 120 of the column that was archived.
        EXPECT_EQ(restored->Width(), 90);
    }
}

// Only a type and an attribute that the database both knows restore a column. A missing,
// uninstalled or malformed type drops it, and so does an attribute the installed type does not
// describe.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttrRestore,
    ::testing::Values(AttrRestoreRow{"type_and_name", kType, "Audio:Album", true, "Album"},
                      AttrRestoreRow{"neither", nullptr, nullptr, false, nullptr},
                      AttrRestoreRow{"name_only", nullptr, "Audio:Album", false, nullptr},
                      AttrRestoreRow{"unknown_attribute", kType, "Audio:Year", false, nullptr},
                      AttrRestoreRow{"uninstalled_type", "text/x-nowhere", "Audio:Album", false,
                                     nullptr},
                      AttrRestoreRow{"invalid_type", "not a type", "Audio:Album", false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The two failing calls cover both kinds of miss: an unknown attribute of an installed type, and a
// known attribute name under a type that is not installed. Neither may leave the column half
// changed, so the name is checked before the call that succeeds.
TEST(AttrColumnTest, AFailedLookupLeavesTheColumnAsItWas) {
    install_test_type();
    extended_attr_info artist("Audio:Artist", "Artist", B_STRING_TYPE, true, true, 120, 0);
    KAttrColumn column(&artist, kType, 15, 1, true);
    column.SetTo(kType, "Audio:Nothing");
    column.SetTo("text/x-nowhere", "Audio:Album");
    EXPECT_STREQ(column.AttrName(), "Audio:Artist");
    column.SetTo(kType, "Audio:Album");
    EXPECT_STREQ(column.AttrName(), "Audio:Album");
    EXPECT_STREQ(column.Name(), "Album");

    // Without a description the column can still be constructed, but InitCheck reports the error
    // and the name is an empty string rather than NULL.
    KAttrColumn empty(nullptr, nullptr, 0, 0, true);
    EXPECT_EQ(empty.InitCheck(), B_ERROR);
    EXPECT_STREQ(empty.AttrName(), "");
    KColumnListCell* cell = nullptr;
    // This asks the properly set up column, so the error is due to the null row.
    EXPECT_EQ(column.MakeCellForItem(nullptr, &cell), B_ERROR);
}

// A looper handler that counts the icon sizes it is sent.
class SizeHeader : public BLooper, public KHeader {
public:
    SizeHeader() : BLooper("sizes"), KHeader(2) {}
    // Runs in the looper's own thread. Messages other than an icon size with its field go on to
    // BLooper.
    void MessageReceived(BMessage* message) override {
        int32 size = 0;
        if (message->what == K_ICON_SIZE && message->FindInt32(K_ICON_SIZE_FIELD, &size) == B_OK)
            received = size;
        else
            BLooper::MessageReceived(message);
    }
    // Written by the looper's thread and polled by the test's, hence atomic; 0 means that nothing
    // has arrived yet.
    std::atomic<int32> received{0};
};

TEST(IconColumnTest, ThePopUpOffersBothSizesAndPostsTheChoice) {
    KIconColumn column("", B_LARGE_ICON, 0, 0, B_ALIGN_LEFT, true);
    BPopUpMenu menu("menu");
    column.BuildPopupMenu(&menu);
    // The two sizes follow one other item at index 0. The mark shows the column's current size,
    // large in this case.
    ASSERT_EQ(menu.CountItems(), 3);
    BMenuItem* large = menu.ItemAt(1);
    BMenuItem* mini = menu.ItemAt(2);
    EXPECT_STREQ(large->Label(), "Large icons");
    EXPECT_TRUE(large->IsMarked());
    EXPECT_STREQ(mini->Label(), "Mini icons");
    EXPECT_FALSE(mini->IsMarked());
    int32 size = 0;
    ASSERT_EQ(mini->Message()->FindInt32(K_ICON_SIZE_FIELD, &size), B_OK);
    EXPECT_EQ(size, 16);

    // Allocated with new because Quit deletes a looper that has been run; it must not be deleted
    // again.
    auto* looper = new SizeHeader();
    looper->Run();
    BMessage other('othr');
    // The message decides, not the item: with a foreign what code the same item is declined and
    // left for others to handle.
    EXPECT_FALSE(column.PopupMenuAction(looper, mini, &other));
    EXPECT_TRUE(column.PopupMenuAction(looper, mini, mini->Message()));
    // The choice arrives asynchronously, so wait for it, at most 500 times 10 ms or about five
    // seconds, before the check below fails.
    for (int i = 0; i < 500 && looper->received == 0; i++)
        snooze(10000);
    EXPECT_EQ(looper->received, 16);
    // Quit requires the looper to be locked, and the object is gone afterwards, so received has to
    // be read before this.
    looper->Lock();
    looper->Quit();
}

} // namespace
