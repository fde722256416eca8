// Virtual entries and the extension table: paths, guessed types, the
// exceptions for unusable paths, and lookups that never change the table.

#include "VolumeTreeFixture.h"

#include <KMimeLookup.h>
#include <KVirtualEntry.h>

#include <Errors.h>
#include <Message.h>
#include <MimeType.h>
#include <Path.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tree_test;

namespace {

// A virtual entry with the pure operations answered trivially.
class PlainVirtual : public KVirtualEntry {
public:
    // The base constructor checks path and leaf and throws for unusable ones; in that case the
    // Acquire in the body is not reached.
    PlainVirtual(const char* path, const char* leaf, abstract_type type)
        : KVirtualEntry(path, leaf, type) {
        Acquire(); // tests keep these on the stack
    }
    bool Exists() override { return true; }
    status_t EnforceDirectory() override { return B_ERROR; }
    // Follows the current type, so a SetType call changes this answer too.
    bool IsDirectory() override { return Type() == K_DIRECTORY_ENTRY; }
    KPureEntry* Parent() override { return nullptr; }
    status_t Explore(KContents*) override { return B_ERROR; }
};

// Returns a copy as std::string, so that the comparisons in the tests compare text and not
// pointers.
std::string mime_of(KVirtualEntry& entry) {
    char buffer[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(entry.GetMimeType(buffer), B_OK);
    return buffer;
}

} // namespace

TEST(VirtualEntryTypes, TheTypeIsGuessedFromTheLastExtensionCaseSensitively) {
    struct Row {
        const char* name;
        const char* mime;
    };
    // Only the part after the last dot counts: "archive.tar.zip" is looked up as "zip". Case
    // matters, yet "JPG" is known next to "jpeg", while "Gif" and "HTML" are not and fall back to
    // the general file type. "notes." has an empty extension and falls back as well.
    for (const Row& row : std::vector<Row>{
             {"photo.JPG", "image/jpeg"},
             {"photo.jpeg", "image/jpeg"},
             {"photo.gif", "image/gif"},
             {"Photo.Gif", B_FILE_MIME_TYPE},
             {"archive.tar.zip", "application/zip"},
             {"page.HTML", B_FILE_MIME_TYPE},
             {"index.htm", "text/html"},
             {"README", B_FILE_MIME_TYPE},
             {"notes.", B_FILE_MIME_TYPE},
             {".gif", "image/gif"},
             {"gif", "image/gif"}, // no dot: the whole name is looked up
         }) {
        PlainVirtual entry("/site", row.name, K_FILE_ENTRY);
        EXPECT_EQ(mime_of(entry), row.mime) << row.name;
    }
}

TEST(VirtualEntryTypes, FoldersHaveTheFolderTypeUntilTheirKindChanges) {
    // The name ends in ".zip" on purpose: as long as the entry is a folder the extension must be
    // ignored. After SetType the same name gives "application/zip", so the folder type answered
    // first must not stick.
    PlainVirtual entry("/site", "pictures.zip", K_DIRECTORY_ENTRY);
    EXPECT_EQ(mime_of(entry), B_DIRECTORY_MIME_TYPE);
    entry.SetType(K_FILE_ENTRY);
    EXPECT_EQ(mime_of(entry), "application/zip");
    BMimeType type;
    ASSERT_EQ(entry.GetMimeType(&type), B_OK);
    EXPECT_STREQ(type.Type(), "application/zip");
}

TEST(VirtualEntryPaths, PathNameAndParent) {
    PlainVirtual entry("/pub/docs", "a.txt", K_FILE_ENTRY);
    EXPECT_STREQ(entry.Path(), "/pub/docs/a.txt");
    EXPECT_STREQ(entry.Name(), "a.txt");
    BPath path, parent;
    ASSERT_EQ(entry.GetPath(&path), B_OK);
    EXPECT_STREQ(path.Path(), "/pub/docs/a.txt");
    ASSERT_EQ(entry.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/pub/docs");

    // With a null leaf the first argument is the whole path, and the name is its last part:
    // "/only/path" gives "path".
    PlainVirtual whole("/only/path", nullptr, K_FILE_ENTRY);
    EXPECT_STREQ(whole.Name(), "path");
}

TEST(VirtualEntryPaths, BaseAnswersLeaveRefsAndCopiesToTheVolumes) {
    PlainVirtual entry("/x", "y", K_FILE_ENTRY);
    entry_ref ref;
    node_ref node;
    BMessage info;
    EXPECT_EQ(entry.GetRef(&ref), B_ERROR);
    EXPECT_EQ(entry.GetNodeRef(&node), B_ERROR);
    EXPECT_EQ(entry.GetStandardAttrInfo(&info), B_ERROR);
    EXPECT_EQ(entry.WatchNode(B_WATCH_ALL, BMessenger()), B_ERROR);
    EXPECT_EQ(entry.StopWatching(BMessenger()), B_ERROR);
    // The refusal does not depend on the arguments: null for both here, and the entry itself as
    // the source in the next call, give the same B_ERROR.
    EXPECT_EQ(entry.CopyTo(nullptr, nullptr), B_ERROR);
    EXPECT_EQ(entry.CopyFrom(&entry, nullptr), B_ERROR);
    // No interface kit in the core: icons are not drawn, and nothing breaks.
    EXPECT_NE(entry.GetTrackerIcon(nullptr, B_MINI_ICON), B_OK);
}

TEST(VirtualEntryPaths, UnusablePathsThrowTheirText) {
    struct Row {
        const char* path;
        const char* leaf;
        const char* text;
    };
    // A null path has its own text; the other rows share one. A leaf must be a single name, so a
    // slash or ".." is refused. An empty leaf is refused too, unlike a null one, which means that
    // the path is already complete.
    for (const Row& row : std::vector<Row>{
             {nullptr, "a", "cannot create entry without absolute path"},
             {"relative/path", "a", "cannot create entry!!!"},
             {"/ok", "a/b", "cannot create entry!!!"},
             {"/ok", "..", "cannot create entry!!!"},
             {"/ok", "", "cannot create entry!!!"},
         }) {
        // Starts empty, so a constructor that does not throw fails the comparison below instead of
        // passing unnoticed.
        std::string thrown;
        try {
            PlainVirtual entry(row.path, row.leaf, K_FILE_ENTRY);
        } catch (const char* text) {
            // The exception is a bare C string, so the handler must name exactly that type; a
            // std::exception handler would not catch it.
            thrown = text;
        }
        // A null char pointer must not be streamed, hence the replacement text for the first row.
        EXPECT_EQ(thrown, row.text) << (row.path ? row.path : "NULL") << " + " << row.leaf;
    }
}

TEST(VirtualEntryPaths, MakeVirtualEntryTurnsTheExceptionIntoNull) {
    // The same path and leaf make the constructor throw in the test above; here the caller sees
    // only a null pointer.
    EXPECT_EQ(make_virtual_entry<PlainVirtual>("/ok", "a/b", K_FILE_ENTRY), nullptr);
    PlainVirtual* made = make_virtual_entry<PlainVirtual>("/ok", "fine", K_FILE_ENTRY);
    ASSERT_NE(made, nullptr);
    // Gives back the reference that the PlainVirtual constructor took.
    made->Release();
}

TEST(MimeLookup, LookupsAreExactAndNeverGrowTheTable) {
    const KMimeLookup* table = KMimeLookup::static_lookup.Get();
    // Taken before the lookups and compared again after them. A lookup that inserted its missing
    // key, as operator[] of a map does, would raise the count.
    int32 size = table->CountExtensions();
    EXPECT_EQ(size, 8);
    EXPECT_STREQ(KMimeLookup::find_mime_type("xyz"), B_FILE_MIME_TYPE);
    // Asked a second time on purpose: the first miss must not leave an entry behind that this
    // lookup would then find.
    EXPECT_STREQ(KMimeLookup::find_mime_type("xyz"), B_FILE_MIME_TYPE);
    EXPECT_STREQ(KMimeLookup::find_mime_type(""), B_FILE_MIME_TYPE);
    EXPECT_STREQ(KMimeLookup::find_mime_type(nullptr), B_FILE_MIME_TYPE);
    EXPECT_EQ(table->CountExtensions(), size);
    // "Jpg" is used because "JPG" is a table entry of its own; other spellings of known extensions
    // are not matched.
    for (const char* absent : {"GIF", "Jpg", "HTML", "ZIP"})
        EXPECT_STREQ(KMimeLookup::find_mime_type(absent), B_FILE_MIME_TYPE) << absent;
}

TEST(MimeLookup, TheDatabaseAddsAndReplacesExtensions) {
    BMimeType type("application/x-vnd.corvane-test-gallery");
    // The type may still be installed from an earlier run, so it is installed only when absent.
    if (!type.IsInstalled()) {
        ASSERT_EQ(type.Install(), B_OK);
    }
    BMessage extensions;
    extensions.AddString("extensions", "gal");
    extensions.AddString("extensions", "JPEG");
    ASSERT_EQ(type.SetFileExtensions(&extensions), B_OK);

    // Both tables are local and made after the extensions were registered. The one made with false
    // does not know "gal", the one made with true does, so the flag decides whether the database
    // is read. The shared table, whose size the test above checks, is not involved.
    KMimeLookup builtIn(false);
    EXPECT_STREQ(builtIn.FindMimeType("gal"), B_FILE_MIME_TYPE);
    KMimeLookup database(true);
    EXPECT_STREQ(database.FindMimeType("gal"), "application/x-vnd.corvane-test-gallery");
    EXPECT_STREQ(database.FindMimeType("JPEG"), "application/x-vnd.corvane-test-gallery");
    // Registering "JPEG" must leave the other spellings alone: "jpg" keeps its built-in type.
    EXPECT_STREQ(database.FindMimeType("jpg"), "image/jpeg");
}
