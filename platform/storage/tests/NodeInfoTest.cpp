/*
 * Checks how a node's type, preferred application and icons are found when they may come from its
 * attributes, its name or the MIME database. The fixture empties the database before each test, so
 * the answers depend on what the test itself stores there and on what the system supplies. Setters
 * go through a BNodeInfo on a scratch file, and results are read back through it, through the raw
 * attributes or through a fresh node. The icon test depends on its order: it starts with nothing
 * stored and adds one stronger source at a time.
 */
#include <Entry.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <TypeConstants.h>

#include "MimeDatabase.h"
#include "StorageScratchFixture.h"

#include <filesystem>
#include <unistd.h>

namespace {

class NodeInfoTest : public StorageScratch {
protected:
    void SetUp() override {
        StorageScratch::SetUp();
        // Icons, hints and preferred applications stored by an earlier test would otherwise answer
        // here, and the icon test needs to begin with nothing stored. A missing folder is no error
        // for remove_all().
        std::filesystem::remove_all(BPrivate::MimeDatabase::RootPath());
    }

    // Opens a new node on each call, so the answer comes from the file as it is now and not from
    // the state of the caller's BNodeInfo. The checks are EXPECTs because ASSERT cannot be used in
    // a function that returns a value; the zeroed buffer makes a failed call return an empty
    // string.
    std::string TypeOf(const std::string& path) {
        BNode node(path.c_str());
        EXPECT_EQ(node.InitCheck(), B_OK) << path;
        BNodeInfo info(&node);
        char type[B_MIME_TYPE_LENGTH] = {};
        EXPECT_EQ(info.GetType(type), B_OK) << path;
        return type;
    }
};

} // namespace

TEST_F(NodeInfoTest, TypeWithoutAttributeComesFromKindAndName) {
    // The folder and the link carry a picture's extension on purpose: what the node is must
    // outweigh its name.
    const std::string folder = MakeFolder("folder.jpg");
    const std::string file = MakeFile("plain_name", "\xff\xd8\xff\xe0 looks like a JPEG");
    const std::string link = At("link.jpg");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    EXPECT_EQ(TypeOf(folder), B_DIRECTORY_MIME_TYPE);
    EXPECT_EQ(TypeOf(link), B_SYMLINK_MIME_TYPE);
    // The data is never sniffed: a JPEG without an extension is a plain file.
    EXPECT_EQ(TypeOf(file), B_FILE_MIME_TYPE);
    // The extension rules come from the shared MIME database, so this check runs where that is
    // installed. The upper-case extension must match as well.
    if (std::filesystem::exists("/usr/share/mime/globs2")) {
        EXPECT_EQ(TypeOf(MakeFile("photo.JPG")), "image/jpeg");
    }
}

// A type stored on the node must win over the extension, and once it is removed or unusable the
// name decides again.
TEST_F(NodeInfoTest, TypeAttributeWins) {
    const std::string file = MakeFile("photo.jpg");
    BNode node(file.c_str());
    BNodeInfo info(&node);
    ASSERT_EQ(info.InitCheck(), B_OK);
    ASSERT_EQ(info.SetType("application/x-vnd.Be-Ftp"), B_OK);
    EXPECT_EQ(TypeOf(file), "application/x-vnd.Be-Ftp");

    attr_info attr;
    ASSERT_EQ(node.GetAttrInfo("BEOS:TYPE", &attr), B_OK);
    EXPECT_EQ(attr.type, B_MIME_STRING_TYPE);
    // sizeof counts the terminating zero, so the attribute holds 25 bytes for 24 characters.
    EXPECT_EQ(attr.size, off_t(sizeof("application/x-vnd.Be-Ftp")));

    EXPECT_EQ(info.SetType("no type at all"), B_BAD_VALUE);
    // A null type removes the attribute. The check says what the type no longer is, because the
    // type found by name depends on the rules installed on the machine.
    ASSERT_EQ(info.SetType(nullptr), B_OK);
    EXPECT_NE(TypeOf(file), "application/x-vnd.Be-Ftp");

    // A damaged attribute falls back to the name instead of answering junk.
    const char junk[] = "not/a type";
    ASSERT_GT(node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, junk, sizeof(junk)), 0);
    EXPECT_NE(TypeOf(file), junk);
}

// The preferred application is stored on the node, but the hint is found in two steps: from the
// node to the signature, then from the signature to the program recorded in the MIME database.
// Hence GetAppHint() still fails while the signature alone is set.
TEST_F(NodeInfoTest, PreferredAppAndAppHint) {
    const std::string file = MakeFile("doc.corvtest");
    BNode node(file.c_str());
    BNodeInfo info(&node);
    char signature[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(info.GetPreferredApp(signature), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(info.SetPreferredApp("application/x-vnd.Test-Editor"), B_OK);
    ASSERT_EQ(info.GetPreferredApp(signature), B_OK);
    EXPECT_STREQ(signature, "application/x-vnd.Test-Editor");

    entry_ref hint;
    EXPECT_EQ(info.GetAppHint(&hint), B_ENTRY_NOT_FOUND);
    const std::string program = MakeFile("editor", "#!/bin/true\n");
    entry_ref programRef;
    ASSERT_EQ(get_ref_for_path(program.c_str(), &programRef), B_OK);
    ASSERT_EQ(BMimeType("application/x-vnd.Test-Editor").SetAppHint(&programRef), B_OK);
    ASSERT_EQ(info.GetAppHint(&hint), B_OK);
    EXPECT_EQ(hint, programRef);
}

TEST_F(NodeInfoTest, IconsRawRoundTripAndTrackerFallbacks) {
    const std::string file = MakeFile("picture.corvicon");
    BNode node(file.c_str());
    BNodeInfo info(&node);
    // Each source gets its own fill byte, so the comparison tells which one answered. The sizes
    // are those the kit demands: 1024 bytes for a large icon and 256 for a mini one.
    std::vector<uint8> large(1024, 0x11);
    std::vector<uint8> mini(256, 0x22);
    std::vector<uint8> icon;

    // Nothing anywhere: the system's own document icon.
    ASSERT_EQ(info.GetTrackerIconData(B_LARGE_ICON, &icon), B_OK);
    std::vector<uint8> document;
    ASSERT_EQ(BMimeType(B_FILE_MIME_TYPE).GetIconData(B_LARGE_ICON, &document), B_OK);
    EXPECT_EQ(icon, document);

    // An icon stored for the generic file type replaces the system's.
    std::vector<uint8> generic(256, 0x33);
    ASSERT_EQ(BMimeType(B_FILE_MIME_TYPE).SetIconData(B_MINI_ICON, generic.data(), generic.size()),
              B_OK);
    ASSERT_EQ(info.GetTrackerIconData(B_MINI_ICON, &icon), B_OK);
    EXPECT_EQ(icon, generic);

    // The preferred application's icon for the type beats the generic one.
    ASSERT_EQ(info.SetType("application/x-vnd.Test-Picture"), B_OK);
    // The application is reached through the type here; the node itself has no preferred
    // application.
    ASSERT_EQ(BMimeType("application/x-vnd.Test-Picture")
                  .SetPreferredApp("application/x-vnd.Test-Painter"),
              B_OK);
    std::vector<uint8> appIcon(256, 0x44);
    ASSERT_EQ(BMimeType("application/x-vnd.Test-Painter")
                  .SetIconDataForType("application/x-vnd.Test-Picture", B_MINI_ICON, appIcon.data(),
                                      appIcon.size()),
              B_OK);
    ASSERT_EQ(info.GetTrackerIconData(B_MINI_ICON, &icon), B_OK);
    EXPECT_EQ(icon, appIcon);

    // The type's own icon beats the application's.
    std::vector<uint8> typeIcon(256, 0x55);
    ASSERT_EQ(BMimeType("application/x-vnd.Test-Picture")
                  .SetIconData(B_MINI_ICON, typeIcon.data(), typeIcon.size()),
              B_OK);
    ASSERT_EQ(info.GetTrackerIconData(B_MINI_ICON, &icon), B_OK);
    EXPECT_EQ(icon, typeIcon);

    // The node's own icon beats everything, and is stored as the platform's
    // icon attributes.
    EXPECT_EQ(info.GetIconData(B_LARGE_ICON, &icon), B_ENTRY_NOT_FOUND);
    // Mini data for a large icon has the wrong length, 256 and not 1024, and is refused before the
    // valid icons are stored.
    EXPECT_EQ(info.SetIconData(B_LARGE_ICON, mini.data(), mini.size()), B_BAD_VALUE);
    ASSERT_EQ(info.SetIconData(B_LARGE_ICON, large.data(), large.size()), B_OK);
    ASSERT_EQ(info.SetIconData(B_MINI_ICON, mini.data(), mini.size()), B_OK);
    ASSERT_EQ(info.GetIconData(B_LARGE_ICON, &icon), B_OK);
    EXPECT_EQ(icon, large);
    ASSERT_EQ(info.GetTrackerIconData(B_MINI_ICON, &icon), B_OK);
    EXPECT_EQ(icon, mini);
    attr_info attr;
    ASSERT_EQ(node.GetAttrInfo("BEOS:L:STD_ICON", &attr), B_OK);
    EXPECT_EQ(attr.type, B_LARGE_ICON_TYPE);
    EXPECT_EQ(attr.size, 1024);
    ASSERT_EQ(node.GetAttrInfo("BEOS:M:STD_ICON", &attr), B_OK);
    EXPECT_EQ(attr.type, B_MINI_ICON_TYPE);

    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
    // The static variant starts from an entry_ref and has to find the same icon as the object on
    // the open node.
    ASSERT_EQ(BNodeInfo::GetTrackerIconData(&ref, B_LARGE_ICON, &icon), B_OK);
    EXPECT_EQ(icon, large);

    // Null data with size 0 removes the stored icon, so a later read reports a missing entry and
    // not an empty icon.
    ASSERT_EQ(info.SetIconData(B_MINI_ICON, nullptr, 0), B_OK);
    EXPECT_EQ(info.GetIconData(B_MINI_ICON, &icon), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeInfoTest, UninitialisedInfoAnswersErrors) {
    BNodeInfo info;
    char type[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(info.InitCheck(), B_NO_INIT);
    EXPECT_EQ(info.GetType(type), B_NO_INIT);
    EXPECT_EQ(info.SetTo(nullptr), B_BAD_VALUE);
    // Setting the info to a node that failed to open must fail too, and the info has to stay
    // unusable afterwards.
    BNode missing(At("missing").c_str());
    EXPECT_NE(info.SetTo(&missing), B_OK);
    EXPECT_NE(info.SetType("text/plain"), B_OK);
}
