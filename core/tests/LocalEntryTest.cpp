// Local entries and the local volume handler against real files, links,
// attributes and the trash.

#include "ListingFixture.h"

#include <KActualEntry.h>
#include <KActualFileHandler.h>
#include <KContents.h>
#include <KDataAccess.h>
#include <KEncapsuledEntry.h>

#include <AppFileInfo.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Trash.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace listing_test;
namespace fs = std::filesystem;

namespace {

// Holds a new local entry for a path for the test's scope.
class Local {
public:
    // The reference is made even when the last path component is missing, which lets tests build
    // entries for files that do not exist yet. A constructor cannot use ASSERT, so a failed lookup
    // is only recorded.
    explicit Local(const std::string& path) {
        entry_ref ref;
        EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
        fHolder.SetTo(new KActualEntry(&ref));
    }
    KActualEntry* operator->() const { return Get(); }
    // The cast holds because the constructor puts nothing but a KActualEntry into the holder.
    KActualEntry* Get() const { return static_cast<KActualEntry*>(fHolder.Entry()); }

private:
    KEncapsuledEntry fHolder;
};

// A consumer that records names and stops after `limit` children.
class NameConsumer : public KContents {
public:
    // Without an argument the limit is out of reach, so the consumer takes every child.
    explicit NameConsumer(size_t limit = SIZE_MAX) : fLimit(limit) {}
    virtual ~NameConsumer() = default;
    // The entry pointer is kept only so that a test can check whether one was sent; it is not used
    // as an object.
    void SendItem(entry_ref* ref, KPureEntry* entry) override {
        names.push_back(ref->name);
        entries.push_back(entry);
    }
    // With a limit of 3 this is true after 0, 1 and 2 names and false once the third is stored.
    bool Continue() override { return names.size() < fLimit; }

    std::vector<std::string> names;
    std::vector<KPureEntry*> entries;

private:
    size_t fLimit;
};

// This collects every value of the repeated field in order and gives an empty list when the field
// is absent.
std::vector<int32> actions_of(const BMessage& reply) {
    std::vector<int32> actions;
    int32 action = 0;
    for (int32 i = 0; reply.FindInt32("actions", i, &action) == B_OK; i++)
        actions.push_back(action);
    return actions;
}

// The ASSERT leaves only this helper. The calling test carries on with the failure recorded.
void set_type(const std::string& path, const char* type) {
    BNode node(path.c_str());
    BNodeInfo info(&node);
    ASSERT_EQ(info.SetType(type), B_OK) << path;
}

// One kind of entry and what it must answer. The function gets a fresh folder and returns the path
// to test, which may be the folder itself or something it made there.
struct KindCase {
    const char* name;
    std::function<std::string(const std::string& folder)> make;
    abstract_type type;
    bool isDirectory;
    bool exists;
};

class LocalKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(LocalKindTest, KindFollowsLinksButIsDirectoryDoesNot) {
    const KindCase& row = GetParam();
    const std::string folder = make_folder(row.name);
    Local entry(row.make(folder));
    EXPECT_EQ(entry->Type(), row.type);
    // HasContents must agree with Type and so follows links, while IsDirectory looks at the entry
    // itself.
    EXPECT_EQ(entry->HasContents(), row.type == K_DIRECTORY_ENTRY);
    EXPECT_EQ(entry->IsDirectory(), row.isDirectory);
    EXPECT_EQ(entry->Exists(), row.exists);
    EXPECT_FALSE(entry->IsRoot());
    EXPECT_EQ(entry->Handler(), nullptr);
}

// The link rows carry the point. A link to a folder has the directory type but is not a directory,
// and a dangling link exists as an entry yet falls back to the file type. The missing path has
// that type too but does not exist.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LocalKindTest,
    ::testing::Values(KindCase{"Folder", [](const std::string& f) { return f; }, K_DIRECTORY_ENTRY,
                               true, true},
                      KindCase{"File",
                               [](const std::string& f) {
                                   touch(f + "/file");
                                   return f + "/file";
                               },
                               K_FILE_ENTRY, false, true},
                      KindCase{"LinkToFolder",
                               [](const std::string& f) {
                                   fs::create_directory(f + "/target");
                                   fs::create_directory_symlink(f + "/target", f + "/link");
                                   return f + "/link";
                               },
                               K_DIRECTORY_ENTRY, false, true},
                      KindCase{"DanglingLink",
                               [](const std::string& f) {
                                   fs::create_symlink(f + "/nowhere", f + "/link");
                                   return f + "/link";
                               },
                               K_FILE_ENTRY, false, true},
                      KindCase{"Missing", [](const std::string& f) { return f + "/missing"; },
                               K_FILE_ENTRY, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalEntryTest, RenameAndMoveLeaveTheEntryNamingItsNewPlace) {
    const std::string folder = make_folder("rename");
    fs::create_directory(folder + "/sub");
    touch(folder + "/a");
    touch(folder + "/taken");
    Local entry(folder + "/a");

    // The refused rename must leave the entry as it was: the checks that follow expect the old
    // name, and the next rename starts from it.
    EXPECT_EQ(entry->Rename("taken", false), B_FILE_EXISTS);
    EXPECT_STREQ(entry->Name(), "a");
    ASSERT_EQ(entry->Rename("b", false), B_OK);
    EXPECT_STREQ(entry->Name(), "b");
    EXPECT_EQ(std::string(entry->Path()), folder + "/b");
    EXPECT_TRUE(entry->Exists());

    Local sub(folder + "/sub");
    Local plain(folder + "/taken");
    // The target here is a plain file. The failed attempt must not disturb the entry, because the
    // same object is moved into the folder right after.
    EXPECT_NE(entry->MoveTo(plain.Get(), false), B_OK);
    ASSERT_EQ(entry->MoveTo(sub.Get(), false), B_OK);
    EXPECT_EQ(std::string(entry->Path()), folder + "/sub/b");
    entry_ref ref;
    // Path() and the stored reference are checked separately, since an entry could update one and
    // keep the old value in the other.
    ASSERT_EQ(entry->GetRef(&ref), B_OK);
    BPath path(&ref);
    EXPECT_STREQ(path.Path(), (folder + "/sub/b").c_str());
    EXPECT_TRUE(fs::exists(folder + "/sub/b"));
    EXPECT_FALSE(fs::exists(folder + "/b"));
}

TEST(LocalEntryTest, TrashPicksTheFirstFreeCopyName) {
    const std::string folder = make_folder("trash");
    // The trash outlives the test: a name of this run only.
    const std::string name = fs::path(folder).filename().string();
    touch(folder + "/" + name);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((folder + "/" + name).c_str(), &ref), B_OK);
    BDirectory trash;
    // The trash is looked up for the file's own device, because each volume can have its own trash
    // folder.
    ASSERT_EQ(BPrivate::FSGetTrashDir(&trash, ref.device), B_OK);
    BEntry trashEntry;
    ASSERT_EQ(trash.GetEntry(&trashEntry), B_OK);
    const std::string trashPath = trashEntry.PathString();
    // Both the plain name and the first copy name are taken before the move. The next candidate is
    // the name followed by " copy 2", so the file must land there.
    touch(trashPath + "/" + name);
    touch(trashPath + "/" + name + " copy");

    Local entry(folder + "/" + name);
    ASSERT_EQ(entry->MoveToTrash(false), B_OK);
    EXPECT_TRUE(fs::exists(trashPath + "/" + name + " copy 2"));
    EXPECT_FALSE(fs::exists(folder + "/" + name));
    // The entry has to take on the name it was given in the trash, just as it does after a rename.
    EXPECT_EQ(std::string(entry->Name()), name + " copy 2");
}

TEST(LocalEntryTest, AttributesTravelAsTypedFields) {
    const std::string folder = make_folder("attrs");
    touch(folder + "/file");
    Local entry(folder + "/file");

    // One message carries both fields, and WriteAttr picks the one named like the attribute. The
    // name "META:absent" is not in it, so that write must fail.
    BMessage in;
    in.AddString("META:title", "Hello");
    in.AddInt32("META:rating", 4);
    ASSERT_EQ(entry->WriteAttr("META:title", &in), B_OK);
    ASSERT_EQ(entry->WriteAttr("META:rating", &in), B_OK);
    EXPECT_NE(entry->WriteAttr("META:absent", &in), B_OK);

    BMessage one;
    ASSERT_EQ(entry->ReadAttr("META:title", &one), B_OK);
    const char* title = nullptr;
    ASSERT_EQ(one.FindString("META:title", &title), B_OK);
    EXPECT_STREQ(title, "Hello");

    BMessage none;
    EXPECT_NE(entry->ReadAttr("META:missing", &none), B_OK);
    // A failed read must leave the message empty, so a caller never finds a half-filled field.
    EXPECT_TRUE(none.IsEmpty());

    BMessage all;
    // The rating is read back as an int32 here, which shows that the type was stored along with
    // the value.
    ASSERT_EQ(entry->ReadAllAttrs(&all), B_OK);
    int32 rating = 0;
    EXPECT_EQ(all.FindInt32("META:rating", &rating), B_OK);
    EXPECT_EQ(rating, 4);
    EXPECT_EQ(all.FindString("META:title", &title), B_OK);
}

TEST(LocalEntryTest, TypeComesFromTheNodeAndIconsNeedTheInterfaceKit) {
    const std::string folder = make_folder("type");
    touch(folder + "/notes");
    set_type(folder + "/notes", "text/plain");
    Local entry(folder + "/notes");
    // GetMimeType gets no length, so the buffer must have the full size a type can need.
    char mime[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(entry->GetMimeType(mime), B_OK);
    EXPECT_STREQ(mime, "text/plain");
    BMimeType type;
    ASSERT_EQ(entry->GetMimeType(&type), B_OK);
    EXPECT_STREQ(type.Type(), "text/plain");
    BMessage info;
    // Without a bitmap to draw into, the icon request must answer with an error.
    EXPECT_NE(entry->GetTrackerIcon(nullptr, B_LARGE_ICON), B_OK);

    // An entry can be made for a missing file, but each question that needs the node has to fail
    // instead of giving empty data.
    Local missing(folder + "/missing");
    EXPECT_NE(missing->GetMimeType(mime), B_OK);
    EXPECT_NE(missing->GetStandardAttrInfo(&info), B_OK);
    struct stat st;
    EXPECT_NE(missing->GetStat(&st), B_OK);
}

// An existing folder counts as success and is left alone. A plain file is refused and must still
// be a file afterwards, not replaced by a folder.
TEST(LocalEntryTest, EnforceDirectoryMakesOnlyMissingFolders) {
    const std::string folder = make_folder("enforce");
    touch(folder + "/file");
    struct Row {
        std::string path;
        status_t status;
        bool folderAfter;
    };
    const std::vector<Row> rows = {
        {folder + "/new", B_OK, true},
        {folder, B_OK, true},
        {folder + "/file", B_NOT_A_DIRECTORY, false},
    };
    for (const Row& row : rows) {
        // For "new" the entry is made while the path is still missing. The Type check below then
        // shows that the same object sees the folder it has just made.
        Local entry(row.path);
        EXPECT_EQ(entry->EnforceDirectory(), row.status) << row.path;
        EXPECT_EQ(fs::is_directory(row.path), row.folderAfter) << row.path;
        if (row.status == B_OK) {
            EXPECT_EQ(entry->Type(), K_DIRECTORY_ENTRY) << row.path;
        }
    }
}

TEST(LocalEntryTest, ExploreStopsWhenTheConsumerSaysSo) {
    const std::string folder = make_folder("explore");
    make_files(folder, 8);
    Local entry(folder);

    NameConsumer all;
    ASSERT_EQ(entry->Explore(&all), B_OK);
    EXPECT_EQ(all.names.size(), 8u);
    // Eight files were made and each must arrive with a null entry, so a consumer has to build its
    // own entry from the reference.
    for (KPureEntry* child : all.entries)
        EXPECT_EQ(child, nullptr); // local children travel as references

    // The same entry is listed a second time, so a listing must not use it up. Exactly 3 of the 8
    // names show that Continue is asked between children and not just at the start.
    NameConsumer three(3);
    ASSERT_EQ(entry->Explore(&three), B_OK);
    EXPECT_EQ(three.names.size(), 3u);
}

TEST(LocalEntryTest, ExploreOfWhatCannotBeOpenedAnswersTheError) {
    const std::string folder = make_folder("explore-bad");
    touch(folder + "/file");
    // The two errors must stay distinct, because they tell a file that cannot be listed from one
    // that is not there. Neither case may send a child.
    const std::vector<std::pair<std::string, status_t>> rows = {
        {folder + "/file", B_NOT_A_DIRECTORY},
        {folder + "/missing", B_ENTRY_NOT_FOUND},
    };
    for (const auto& [path, status] : rows) {
        Local entry(path);
        NameConsumer consumer;
        EXPECT_EQ(entry->Explore(&consumer), status) << path;
        EXPECT_TRUE(consumer.names.empty());
    }
}

TEST(LocalEntryTest, DropActionsDependOnTheTarget) {
    const std::string folder = make_folder("drop");
    fs::create_directory(folder + "/target");
    touch(folder + "/pic.png");
    set_type(folder + "/pic.png", "image/png");
    touch(folder + "/doc.txt");
    set_type(folder + "/doc.txt", "text/plain");
    // Both files are empty and count as programs by their type alone. They differ only in the
    // supported types that "viewer" gets below.
    for (const char* app : {"viewer", "editor"}) {
        touch(folder + "/" + app);
        set_type(folder + "/" + app, "application/x-vnd.Be-elfexecutable");
    }
    {
        // The block closes the file before the drop checks run, so the supported types are written
        // and no handle is left open on the program.
        BFile file((folder + "/viewer").c_str(), B_READ_WRITE);
        BAppFileInfo info(&file);
        BMessage types;
        types.AddString("types", "image/png");
        ASSERT_EQ(info.SetSupportedTypes(&types), B_OK);
    }
    Local source(folder + "/pic.png");
    struct Row {
        const char* target;
        status_t status;
        std::vector<int32> actions;
    };
    // The dropped file is an image/png. The folder offers three actions, and "viewer" offers one
    // because it lists that type. The program "editor" lists nothing, and the text file is neither
    // a folder nor a program, so both refuse with an empty reply.
    const std::vector<Row> rows = {
        {"target", B_OK, {1, 2, 8}},
        {"viewer", B_OK, {4}},
        {"editor", B_ERROR, {}},
        {"doc.txt", B_ERROR, {}},
    };
    for (const Row& row : rows) {
        Local target(folder + "/" + row.target);
        BMessage reply;
        EXPECT_EQ(target->CanAcceptEntry(source.Get(), &reply), row.status) << row.target;
        EXPECT_EQ(actions_of(reply), row.actions) << row.target;
    }
}

TEST(LocalEntryTest, DropFromAnotherVolumeOffersNoMove) {
    const std::string folder = make_folder("drop-far");
    // The process id keeps test runs at the same time from sharing this file, which lies outside
    // the scratch folder.
    const std::string far = "/dev/shm/corvane-drop-" + std::to_string(getpid());
    struct stat here;
    struct stat there;
    // A second volume is needed, so the test is skipped when either path cannot be examined or
    // both lie on the same device. The file is made only after this check, so a skip leaves
    // nothing behind.
    if (stat("/dev/shm", &there) != 0 || stat(folder.c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume";
    touch(far);
    Local source(far);
    Local target(folder);
    BMessage reply;
    EXPECT_EQ(target->CanAcceptEntry(source.Get(), &reply), B_OK);
    // A folder offers 1, 2 and 8 for a source on its own volume. Across volumes action 1 is
    // missing and the other two keep their order.
    EXPECT_EQ(actions_of(reply), (std::vector<int32>{2, 8}));
    fs::remove(far);
}

TEST(LocalEntryTest, ParentIsANewLocalEntryAndTheRootHasNone) {
    const std::string folder = make_folder("parent");
    touch(folder + "/child");
    Local child(folder + "/child");
    // Parent() hands over a new entry, so it gets its own holder and is independent of the child.
    KEncapsuledEntry parent(child->Parent());
    ASSERT_NE(parent.Entry(), nullptr);
    EXPECT_EQ(std::string(parent.Entry()->Path()), folder);
    EXPECT_EQ(parent.Entry()->Type(), K_DIRECTORY_ENTRY);
    BPath parentPath;
    ASSERT_EQ(child->GetParent(&parentPath), B_OK);
    EXPECT_STREQ(parentPath.Path(), folder.c_str());

    Local root("/");
    // The top of the file system answers NULL, which is what ends a walk up through the parents.
    EXPECT_EQ(root->Parent(), nullptr);
}

TEST(LocalFileHandlerTest, GivesLocalEntriesAndCopySides) {
    const std::string folder = make_folder("handler");
    touch(folder + "/file");
    entry_ref fileRef;
    entry_ref folderRef;
    ASSERT_EQ(get_ref_for_path((folder + "/file").c_str(), &fileRef), B_OK);
    ASSERT_EQ(get_ref_for_path(folder.c_str(), &folderRef), B_OK);
    // The handler is built for the device of the test file, so the references used below belong to
    // its volume.
    std::unique_ptr<KActualFileHandler> handler(new KActualFileHandler(fileRef.device));

    entry_ref root;
    // The root is checked only for being a folder, since which volume holds the scratch folder
    // depends on the machine.
    ASSERT_EQ(handler->GetRoot(&root), B_OK);
    BEntry rootEntry(&root);
    EXPECT_TRUE(rootEntry.IsDirectory());

    KEncapsuledEntry byRef(handler->FindPureEntry(&fileRef));
    ASSERT_NE(byRef.Entry(), nullptr);
    EXPECT_STREQ(byRef.Entry()->Name(), "file");
    KEncapsuledEntry byPath(handler->FindPureEntry((folder + "/file").c_str()));
    ASSERT_NE(byPath.Entry(), nullptr);
    EXPECT_EQ(std::string(byPath.Entry()->Path()), folder + "/file");
    // Here the parent folder is missing, so no reference can be made and the answer is NULL. A
    // missing last component alone would not prevent a reference.
    EXPECT_EQ(handler->FindPureEntry("/no-such-folder/x"), nullptr);

    // A folder has no byte stream to read, so it gets no reader. Each temporary unique_ptr deletes
    // what it received at the end of its statement.
    EXPECT_EQ(std::unique_ptr<KDataAccess>(handler->InstanciateReader(&folderRef)), nullptr);
    EXPECT_NE(std::unique_ptr<KDataAccess>(handler->InstanciateReader(&fileRef)), nullptr);
    EXPECT_NE(std::unique_ptr<KDataAccess>(handler->InstanciateWriter(&fileRef)), nullptr);
    NameConsumer consumer;
    // The local handler does not list or mount a volume itself, so both calls fail. Device() stays
    // -1 although the constructor was given a real device number.
    EXPECT_EQ(handler->ExploreRoot(&consumer), B_ERROR);
    EXPECT_EQ(handler->MountDevice(), B_ERROR);
    EXPECT_EQ(handler->Device(), -1);
}

} // namespace
