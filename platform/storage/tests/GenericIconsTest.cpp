// Every entry has an icon: the generic types answer a built-in icon of both
// sizes while the database has none, and a stored icon still wins.
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <TypeConstants.h>

#include "GenericIcons.h"
#include "MimeDatabase.h"
#include "StorageScratchFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

// Palette index of a clear pixel. Any other index counts as drawn in the test below.
constexpr uint8 kTransparent = 255;

class GenericIconsTest : public StorageScratch {
protected:
    // Starts without stored records, so an icon read before the test stores one is the built-in.
    // remove_all accepts a folder that is not there.
    void SetUp() override {
        StorageScratch::SetUp();
        std::filesystem::remove_all(BPrivate::MimeDatabase::RootPath());
    }

    // Asks the type alone, with no file involved. It uses EXPECT because gtest's ASSERT macros
    // work only in functions returning void; after a failure the caller still gets the vector as
    // it stands.
    static std::vector<uint8> IconOfType(const char* type, icon_size size) {
        std::vector<uint8> icon;
        EXPECT_EQ(BMimeType(type).GetIconData(size, &icon), B_OK) << type;
        return icon;
    }

    // Asks by way of an entry, so its kind, its type attribute and, for a link, its target decide
    // the icon. info is built on &node, so node is declared first and outlives it.
    static std::vector<uint8> TrackerIcon(const std::string& path, icon_size size) {
        BNode node(path.c_str());
        EXPECT_EQ(node.InitCheck(), B_OK) << path;
        BNodeInfo info(&node);
        std::vector<uint8> icon;
        EXPECT_EQ(info.GetTrackerIconData(size, &icon), B_OK) << path;
        return icon;
    }
};

const char* const kGenericTypes[] = {B_FILE_MIME_TYPE, B_DIRECTORY_MIME_TYPE, B_SYMLINK_MIME_TYPE,
                                     B_APP_MIME_TYPE};

// The set is new for each size and holds the pictures seen so far. insert answers false in second
// when an equal one is already there, which tells that two types share a picture.
TEST_F(GenericIconsTest, GenericTypesAnswerDistinctIconsOfBothSizes) {
    for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
        std::set<std::vector<uint8>> seen;
        for (const char* type : kGenericTypes) {
            SCOPED_TRACE(std::string(type) + " at " + std::to_string(int(size)));
            const std::vector<uint8> icon = IconOfType(type, size);
            ASSERT_EQ(icon.size(), icon_data_length(size));
            // A picture, not an empty square: some pixels drawn, some clear.
            const auto drawn = std::count_if(icon.begin(), icon.end(),
                                             [](uint8 index) { return index != kTransparent; });
            // For a mini icon of 256 pixels the drawn count must be 86 to 255, for a large one of
            // 1024 pixels 342 to 1023. The casts keep the comparison between signed numbers, as
            // count_if returns one.
            EXPECT_GT(drawn, long(icon.size() / 3));
            EXPECT_LT(drawn, long(icon.size()));
            EXPECT_TRUE(seen.insert(icon).second) << "same picture as another generic type";
        }
    }
    // Types compare without case.
    EXPECT_EQ(IconOfType("Application/X-Vnd.Be-Directory", B_MINI_ICON),
              IconOfType(B_DIRECTORY_MIME_TYPE, B_MINI_ICON));
}

// The bare supertype "application" gets no icon, though generic types lie below it.
TEST_F(GenericIconsTest, OtherTypesHaveNoBuiltInIcon) {
    std::vector<uint8> icon;
    for (const char* type : {"text/plain", "application", "application/x-vnd.test-none"}) {
        EXPECT_FALSE(BPrivate::GenericIcons::Has(type)) << type;
        EXPECT_EQ(BMimeType(type).GetIconData(B_LARGE_ICON, &icon), B_ENTRY_NOT_FOUND) << type;
    }
    // 24 is neither of the two icon sizes. These calls go to GenericIcons directly, to check its
    // own handling of the size and of a NULL result.
    EXPECT_EQ(BPrivate::GenericIcons::Get("application/octet-stream", icon_size(24), &icon),
              B_BAD_VALUE);
    EXPECT_EQ(BPrivate::GenericIcons::Get("application/octet-stream", B_MINI_ICON, nullptr),
              B_BAD_VALUE);
}

// The built-in is read before anything is stored, to have it for the last comparison. Sizes are
// stored apart: setting the mini icon must not hide the large built-in.
TEST_F(GenericIconsTest, StoredIconWinsAndRemovingItBringsBackTheBuiltIn) {
    const std::vector<uint8> builtIn = IconOfType(B_DIRECTORY_MIME_TYPE, B_MINI_ICON);
    BMimeType folder(B_DIRECTORY_MIME_TYPE);
    const std::vector<uint8> own(256, 0x42);
    ASSERT_EQ(folder.SetIconData(B_MINI_ICON, own.data(), own.size()), B_OK);
    EXPECT_EQ(IconOfType(B_DIRECTORY_MIME_TYPE, B_MINI_ICON), own);
    // The other size is not stored, so it stays the built-in one.
    EXPECT_EQ(IconOfType(B_DIRECTORY_MIME_TYPE, B_LARGE_ICON).size(), 1024u);
    // NULL data with length 0 removes the stored icon of this size.
    ASSERT_EQ(folder.SetIconData(B_MINI_ICON, nullptr, 0), B_OK);
    EXPECT_EQ(IconOfType(B_DIRECTORY_MIME_TYPE, B_MINI_ICON), builtIn);
}

TEST_F(GenericIconsTest, DamagedRecordOfAGenericTypeStillAnswersTheBuiltIn) {
    const std::vector<uint8> builtIn = IconOfType(B_FILE_MIME_TYPE, B_LARGE_ICON);
    const std::string record = BPrivate::MimeDatabase::RootPath() + "/application/octet-stream";
    // The record lies at the type's name below the root. SetUp removed that tree, and ofstream
    // makes no folders, so the parent has to be made first.
    std::filesystem::create_directories(std::filesystem::path(record).parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the icon is asked for.
    std::ofstream(record, std::ios::binary) << "not a flattened message";
    std::vector<uint8> icon;
    ASSERT_EQ(BMimeType(B_FILE_MIME_TYPE).GetIconData(B_LARGE_ICON, &icon), B_OK);
    EXPECT_EQ(icon, builtIn);
}

// The link leads to a file without a type, so the badge over the document icon must give exactly
// the generic link icon.
TEST_F(GenericIconsTest, EveryKindOfEntryGetsItsGenericIcon) {
    const std::string file = MakeFile("no_type_at_all");
    const std::string folder = MakeFolder("folder");
    const std::string link = At("link");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    // A file whose type (from its attribute) has no icon anywhere.
    const std::string typed = MakeFile("typed");
    {
        // The block closes this node before TrackerIcon opens the file again.
        BNode node(typed.c_str());
        ASSERT_EQ(BNodeInfo(&node).SetType("application/x-vnd.test-iconless"), B_OK);
    }
    struct Row {
        const char* name;
        std::string path;
        const char* genericType;
    };
    const Row rows[] = {
        {"file without type", file, B_FILE_MIME_TYPE},
        {"folder", folder, B_DIRECTORY_MIME_TYPE},
        {"link", link, B_SYMLINK_MIME_TYPE},
        {"file of a type without icon", typed, B_FILE_MIME_TYPE},
    };
    for (const Row& row : rows)
        for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(int(size)));
            EXPECT_EQ(TrackerIcon(row.path, size), IconOfType(row.genericType, size));
        }
}

// 1024 bytes is the large size, so only that one is stored for the type.
TEST_F(GenericIconsTest, TypeWithItsOwnIconKeepsIt) {
    const std::string file = MakeFile("picture");
    BNode node(file.c_str());
    ASSERT_EQ(BNodeInfo(&node).SetType("application/x-vnd.test-painted"), B_OK);
    const std::vector<uint8> own(1024, 0x17);
    ASSERT_EQ(BMimeType("application/x-vnd.test-painted")
                  .SetIconData(B_LARGE_ICON, own.data(), own.size()),
              B_OK);
    EXPECT_EQ(TrackerIcon(file, B_LARGE_ICON), own);
    // Only the large icon is the type's: the mini one falls back to the document.
    EXPECT_EQ(TrackerIcon(file, B_MINI_ICON), IconOfType(B_FILE_MIME_TYPE, B_MINI_ICON));
}

// Paints the target's type in one flat index, so each pixel of the result can be told as badge or
// as the target's icon.
TEST_F(GenericIconsTest, ALinkWearsTheBadgeOverTheIconOfWhatItLeadsTo) {
    const std::string file = MakeFile("painted");
    {
        BNode node(file.c_str());
        ASSERT_EQ(BNodeInfo(&node).SetType("application/x-vnd.test-painted"), B_OK);
    }
    const std::vector<uint8> own(1024, 0x17);
    ASSERT_EQ(BMimeType("application/x-vnd.test-painted")
                  .SetIconData(B_LARGE_ICON, own.data(), own.size()),
              B_OK);
    const std::string link = At("to_painted");
    const std::string broken = At("broken");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    // symlink does not need its target to exist, which is how the broken link is made.
    ASSERT_EQ(symlink(At("nowhere").c_str(), broken.c_str()), 0);

    const std::vector<uint8> shown = TrackerIcon(link, B_LARGE_ICON);
    const std::vector<uint8> linkIcon = IconOfType(B_SYMLINK_MIME_TYPE, B_LARGE_ICON);
    const std::vector<uint8> document = IconOfType(B_FILE_MIME_TYPE, B_LARGE_ICON);
    ASSERT_EQ(shown.size(), own.size());
    // The badge is what the link icon adds to the document.
    size_t badgeMissing = 0;
    size_t ownShown = 0;
    // Where the link icon differs from the document the pixel belongs to the badge and must match
    // the link icon. Elsewhere it should be the target's own 0x17. The size check above keeps the
    // index inside own.
    for (size_t i = 0; i < shown.size(); ++i) {
        if (linkIcon[i] != document[i])
            badgeMissing += shown[i] != linkIcon[i];
        else
            ownShown += shown[i] == own[i];
    }
    EXPECT_EQ(badgeMissing, 0u);
    // Of 1024 pixels, more than 768 must be the target's own, so the badge may hide less than a
    // quarter.
    EXPECT_GT(ownShown, shown.size() * 3 / 4) << "the target's own icon shows around the badge";
    EXPECT_EQ(TrackerIcon(broken, B_LARGE_ICON), linkIcon) << "a broken link shows the link icon";

    // Ten bytes fit neither 256 nor 1024 pixels. The calls after it fail on an unknown size and on
    // a NULL icon.
    std::vector<uint8> wrong(10, 0);
    EXPECT_EQ(BPrivate::GenericIcons::AddLinkBadge(B_LARGE_ICON, &wrong), B_BAD_VALUE);
    EXPECT_EQ(BPrivate::GenericIcons::AddLinkBadge(icon_size(24), &wrong), B_BAD_VALUE);
    EXPECT_EQ(BPrivate::GenericIcons::AddLinkBadge(B_MINI_ICON, nullptr), B_BAD_VALUE);
}

} // namespace
