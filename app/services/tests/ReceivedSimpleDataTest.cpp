// The drop glue over one table: what a drop, a paste or a completed drag of
// real files on the test's TMPDIR does to each kind of target (a folder of
// the same file system, one of another, an application, a plain file, a
// folder of a volume that only takes copies) under each modifier, with and
// without the "action" pop-up; which starter got which refs, and the links
// it made.
#include <AppDefs.h>
#include <AppFileInfo.h>
#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <private/interface/HeadlessDisplay.h>
#include <private/interface/PopUpTesting.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AnsweringFolder.h"
#include "CopyFixture.h"
#include "DragAndDrop.h"
#include "KDropStarters.h"
#include "KEncapsuledEntry.h"
#include "KPureEntry.h"
#include "RecordingStarters.h"

namespace fs = std::filesystem;
namespace headless = BPrivate::headless;
using BPrivate::kPopUpDismissed;
using BPrivate::PopUpQuestion;
using BPrivate::ScopedPopUpAnswerer;
using copy_test::RefFor;
using copy_test::ScratchFolder;
using copy_test::WriteFile;

namespace {

// What the recording starters should have noted for a row. A default value means that nothing was
// started, which is how rows that cancel, fail or make links leave it.
struct Expected {
    std::string starter = {}; // "move", "copy", "launch" or "" for nothing
    std::vector<std::string> names = {};
    std::string target = {}; // the folder's or the application's name
};

// Writes the MIME type into the file's attributes, so the file must exist already. A failed
// assertion returns from this helper only; the caller goes on, with the failure recorded.
void set_type(const std::string& path, const char* type) {
    BNode node(path.c_str());
    BNodeInfo info(&node);
    ASSERT_EQ(info.SetType(type), B_OK) << path;
}

// Sets the simulated keyboard's modifier keys and waits until the display has settled. The last
// check makes sure modifiers() reports the new state, because a drop that still saw the old keys
// would take another row's path.
void set_modifiers(uint32 keys) {
    headless::SetModifiers(keys);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    ASSERT_EQ(modifiers(), keys);
}

// The entries every row starts from:
//   src/a.txt, src/b.txt, src/dir/sub/deeper/  (dropped)
//   dest/ (same file system), dest/a.txt only when a row asks for it
//   viewer (an application that opens text files), plain.txt
//   far/ on /dev/shm when that is another file system, with far/f.txt
struct Tree {
    ScratchFolder scratch;
    std::string far;
    bool haveFar = false;

    // Builds the entries anew for each row, so links or files left in dest by one row cannot
    // change the result of the next.
    Tree() {
        fs::create_directories(scratch / "src/dir/sub/deeper");
        fs::create_directories(scratch / "dest");
        for (const char* name : {"src/a.txt", "src/b.txt", "plain.txt"}) {
            WriteFile(scratch / name, "data");
            set_type(scratch / name, "text/plain");
        }
        WriteFile(scratch / "viewer", "#!/bin/sh\n");
        // The executable type together with the supported type set below is what makes "viewer" a
        // target that opens a.txt instead of refusing it as plain.txt does.
        set_type(scratch / "viewer", "application/x-vnd.Be-elfexecutable");
        // Opened for writing too, because the supported types are stored in the file itself.
        BFile file((scratch / "viewer").c_str(), B_READ_WRITE);
        BAppFileInfo info(&file);
        BMessage types;
        types.AddString("types", "text/plain");
        info.SetSupportedTypes(&types);

        struct stat here;
        struct stat there;
        // Two paths are on different file systems when their st_dev differs. If /dev/shm is absent
        // or on the same device, haveFar stays false and the rows that need it are skipped.
        if (stat("/dev/shm", &there) == 0 && stat(scratch.Path().c_str(), &here) == 0 &&
            here.st_dev != there.st_dev) {
            // The process id keeps test programs running at the same time apart. A folder left by
            // an earlier process with the same id is removed before use.
            far = "/dev/shm/corvane-glue-" + std::to_string(getpid());
            fs::remove_all(far);
            fs::create_directories(far);
            WriteFile(far + "/f.txt", "far");
            set_type(far + "/f.txt", "text/plain");
            haveFar = true;
        }
    }
    // The overload taking an error code is used because a destructor must not throw. The folder
    // lies outside the scratch folder and so has to be removed separately.
    ~Tree() {
        std::error_code error;
        if (haveFar)
            fs::remove_all(far, error);
    }
    // "far/x" names the other file system's entries, anything else the
    // scratch folder's.
    std::string Path(const std::string& name) const {
        // rfind with position 0 tests for a prefix. "far/f.txt" becomes the far folder plus
        // "/f.txt", and plain "far" becomes the folder itself. No scratch entry may therefore have
        // a name that starts with "far".
        if (name.rfind("far", 0) == 0)
            return far + name.substr(3);
        return scratch / name;
    }
};

// A marker is needed because 0 and -1 are both values that rows really send: 0 permits nothing,
// and -1 has every bit set.
constexpr int32 kNoActions = INT32_MIN + 12345; // the row leaves "actions" out

// Targets that are folders of a virtual volume, answering with fixed actions.
enum Remote { kCopyOnly = 1, kHighBit, kCopyAndLink };

// One drop and what must come of it. The defaults describe a plain drag without modifiers that
// succeeds, starts nothing and asks nothing, so a row names just what differs. Designated
// initializers must follow the declaration order, which matters when a field is added here or to a
// row.
struct Row {
    const char* name;
    std::vector<std::string> dropped = {}; // paths in the tree; "@x": the raw name x in src
    // When this is null the row drops onto the virtual folder that `remote` selects; otherwise
    // `remote` is ignored.
    const char* target = nullptr;          // a path in the tree, else the remote folder
    int32 remote = 0;
    int32 actions = kNoActions;
    uint32 keys = 0;
    // Three states: -1 leaves the field out of the message, 0 adds it as false and 1 as true.
    int interactif = -1; // -1: absent
    // The kind alone can change the result. With "actions" 3 onto the other file system, a paste
    // moves and a drag copies.
    drop_kind kind = K_DROP_DRAGGED;
    const char* choose = nullptr; // the pop-up item chosen; nullptr dismisses it
    // Rows whose pop-up ends in Cancel or is dismissed expect -1, while refusals made without
    // asking expect B_CANCELED.
    status_t status = B_OK;
    Expected started = {};                  // target: a path in the tree, or "remote"
    std::vector<std::string> offered = {};  // the pop-up's items; empty: no pop-up
    std::vector<std::string> existing = {}; // files made before the drop
    std::vector<std::string> links = {};    // links in dest afterwards
    const char* field = "refs";
    // How many of the dropped entries are left out. It is checked on failures as well: four
    // unusable names give B_ENTRY_NOT_FOUND and 4, while two bad ones beside a.txt give 2 and a
    // move of a.txt.
    int32 skipped = 0;
    // True when a cut was pasted but could only be copied, so the caller can tell the user that
    // the originals were not removed.
    bool originalsStay = false;
};

// The full pop-up in its order on screen. The comparison is by position, so a reordered menu fails
// as well as a shorter one.
const std::vector<std::string> kAllItems = {"Create Link Here", "Move Here", "Copy Here", "Cancel"};

// The table of cases. Rows do not depend on each other's order, because the loop makes a new tree,
// new starters and a new message for each. The name appears in the trace of a failure and should
// stay unique.
std::vector<Row> Rows() {
    const uint32 control = B_CONTROL_KEY;
    const uint32 option = B_OPTION_KEY;
    const std::vector<std::string> a = {"src/a.txt"};
    return {
        // No modifier: what the target answers decides.
        {.name = "same_file_system_moves",
         .dropped = {"src/a.txt", "src/b.txt"},
         .target = "dest",
         .started = {"move", {"a.txt", "b.txt"}, "dest"}},
        {.name = "other_file_system_copies",
         .dropped = a,
         .target = "far",
         .started = {"copy", {"a.txt"}, "far"}},
        {.name = "from_other_file_system_copies",
         .dropped = {"far/f.txt"},
         .target = "dest",
         .started = {"copy", {"f.txt"}, "dest"}},
        {.name = "application_opens_them",
         .dropped = a,
         .target = "viewer",
         .started = {"launch", {"a.txt"}, "viewer"}},
        {.name = "plain_file_takes_nothing",
         .dropped = a,
         .target = "plain.txt",
         .status = B_CANCELED,
         .skipped = 1},
        {.name = "copy_only_folder_copies",
         .dropped = a,
         .remote = kCopyOnly,
         .started = {"copy", {"a.txt"}, "remote"}},
        {.name = "refs_under_another_name_are_read",
         .dropped = a,
         .target = "dest",
         .started = {"move", {"a.txt"}, "dest"},
         .field = "files"},
        {.name = "copy_permitted_copies_on_one_file_system",
         .dropped = a,
         .target = "dest",
         .actions = K_DROP_COPY,
         .started = {"copy", {"a.txt"}, "dest"}},
        {.name = "no_action_permitted_cancels",
         .dropped = a,
         .target = "dest",
         .actions = 0,
         .status = B_CANCELED},
        // Drops onto themselves.
        {.name = "folder_that_holds_them_even_with_control",
         .dropped = a,
         .target = "src",
         .keys = control,
         .status = B_CANCELED},
        {.name = "second_of_three_already_there_cancels_all",
         .dropped = {"src/a.txt", "src/dir/sub/deeper", "src/b.txt"},
         .target = "src/dir/sub",
         .status = B_CANCELED},
        {.name = "folder_onto_itself",
         .dropped = {"src/dir"},
         .target = "src/dir",
         .status = B_CANCELED},
        {.name = "folder_onto_its_child",
         .dropped = {"src/a.txt", "src/dir"},
         .target = "src/dir/sub",
         .status = B_CANCELED},
        {.name = "folder_onto_a_folder_deep_inside",
         .dropped = {"src/dir"},
         .target = "src/dir/sub/deeper",
         .keys = control,
         .status = B_CANCELED},
        // The pop-up.
        {.name = "control_offers_all_and_moves",
         .dropped = a,
         .target = "dest",
         .keys = control,
         .choose = "Move Here",
         .started = {"move", {"a.txt"}, "dest"},
         .offered = kAllItems},
        {.name = "control_copy_here_copies",
         .dropped = a,
         .target = "dest",
         .keys = control,
         .choose = "Copy Here",
         .started = {"copy", {"a.txt"}, "dest"},
         .offered = kAllItems},
        {.name = "cancel_does_nothing",
         .dropped = a,
         .target = "dest",
         .keys = control,
         .choose = "Cancel",
         .status = -1,
         .offered = kAllItems},
        {.name = "dismissed_does_nothing",
         .dropped = a,
         .target = "dest",
         .keys = control,
         .status = -1,
         .offered = kAllItems},
        {.name = "interactif_true_asks",
         .dropped = a,
         .target = "dest",
         .keys = control,
         .interactif = 1,
         .choose = "Copy Here",
         .started = {"copy", {"a.txt"}, "dest"},
         .offered = kAllItems},
        {.name = "control_not_interactif_moves_unasked",
         .dropped = a,
         .target = "dest",
         .keys = control,
         .interactif = 0,
         .started = {"move", {"a.txt"}, "dest"}},
        {.name = "option_onto_copy_only_offers_copy",
         .dropped = a,
         .remote = kCopyOnly,
         .keys = option,
         .choose = "Copy Here",
         .started = {"copy", {"a.txt"}, "remote"},
         .offered = {"Copy Here", "Cancel"}},
        {.name = "option_pop_up_move_here_moves",
         .dropped = a,
         .target = "dest",
         .keys = option,
         .choose = "Move Here",
         .started = {"move", {"a.txt"}, "dest"},
         .offered = kAllItems},
        // Option without the pop-up takes the move away, nothing more.
        {.name = "option_not_interactif_copies",
         .dropped = a,
         .target = "dest",
         .keys = option,
         .interactif = 0,
         .started = {"copy", {"a.txt"}, "dest"}},
        {.name = "option_where_copying_is_not_permitted_cancels",
         .dropped = a,
         .target = "dest",
         .actions = K_DROP_MOVE | K_DROP_LINK,
         .keys = option,
         .interactif = 0,
         .status = B_CANCELED},
        {.name = "option_onto_application_still_opens",
         .dropped = a,
         .target = "viewer",
         .keys = option,
         .interactif = 0,
         .started = {"launch", {"a.txt"}, "viewer"}},
        // Every bit counts, the sign bit too.
        {.name = "sign_bit_is_an_action_bit",
         .dropped = a,
         .remote = kHighBit,
         .actions = -1,
         .started = {"copy", {"a.txt"}, "remote"}},
        // Links.
        {.name = "create_link_here_makes_links",
         .dropped = {"src/a.txt", "src/dir"},
         .target = "dest",
         .keys = control,
         .choose = "Create Link Here",
         .offered = kAllItems,
         .links = {"a.txt", "dir"}},
        {.name = "taken_link_names_are_numbered",
         .dropped = a,
         .target = "dest",
         .keys = control,
         .choose = "Create Link Here",
         .offered = kAllItems,
         .existing = {"dest/a.txt", "dest/a.txt link"},
         .links = {"a.txt link 2"}},
        {.name = "link_here_reply_makes_links",
         .dropped = a,
         .target = "dest",
         .actions = K_DROP_LINK,
         .interactif = 0,
         .links = {"a.txt"}},
        {.name = "links_not_offered_off_local_volumes",
         .dropped = a,
         .remote = kCopyAndLink,
         .keys = control,
         .status = -1,
         .offered = {"Copy Here", "Cancel"}},
        {.name = "link_only_off_local_volumes_cancels",
         .dropped = a,
         .remote = kCopyAndLink,
         .actions = K_DROP_LINK,
         .status = B_CANCELED},
        // Pastes: "actions" 3 after a cut, 2 after a copy.
        {.name = "paste_of_cut_moves",
         .dropped = a,
         .target = "dest",
         .actions = 3,
         .kind = K_DROP_PASTED,
         .started = {"move", {"a.txt"}, "dest"}},
        {.name = "paste_of_copy_copies",
         .dropped = a,
         .target = "dest",
         .actions = 2,
         .kind = K_DROP_PASTED,
         .started = {"copy", {"a.txt"}, "dest"}},
        {.name = "paste_of_cut_onto_other_file_system_moves",
         .dropped = a,
         .target = "far",
         .actions = 3,
         .kind = K_DROP_PASTED,
         .started = {"move", {"a.txt"}, "far"}},
        {.name = "paste_of_cut_from_other_file_system_moves",
         .dropped = {"far/f.txt"},
         .target = "dest",
         .actions = 3,
         .kind = K_DROP_PASTED,
         .started = {"move", {"f.txt"}, "dest"}},
        {.name = "paste_of_cut_onto_copy_only_copies_and_says_so",
         .dropped = a,
         .remote = kCopyOnly,
         .actions = 3,
         .kind = K_DROP_PASTED,
         .started = {"copy", {"a.txt"}, "remote"},
         .originalsStay = true},
        {.name = "drag_with_actions_3_onto_other_file_system_copies",
         .dropped = a,
         .target = "far",
         .actions = 3,
         .started = {"copy", {"a.txt"}, "far"}},
        // Input from anyone.
        {.name = "no_ref_field", .dropped = {}, .target = "dest", .status = B_ENTRY_NOT_FOUND},
        {.name = "refs_to_nothing",
         .dropped = {"src/gone.txt"},
         .target = "dest",
         .status = B_ENTRY_NOT_FOUND,
         .skipped = 1},
        {.name = "names_that_are_no_leaf_names",
         .dropped = {"@", "@.", "@..", "@x/y"},
         .target = "dest",
         .status = B_ENTRY_NOT_FOUND,
         .skipped = 4},
        {.name = "bad_names_are_left_out",
         .dropped = {"@..", "src/gone.txt", "src/a.txt"},
         .target = "dest",
         .started = {"move", {"a.txt"}, "dest"},
         .skipped = 2},
    };
}

// Looks at both ends of the drop, since either the target or a dropped entry may lie on the other
// file system.
bool needs_far(const Row& row) {
    if (row.target != nullptr && std::string(row.target).rfind("far", 0) == 0)
        return true;
    for (const std::string& path : row.dropped)
        if (path.rfind("far", 0) == 0)
            return true;
    return false;
}

// Names of the symbolic links directly in `folder`. is_symlink looks at the entry itself and does
// not follow it, so a dangling link is listed and a regular file put there by `existing` is not.
std::vector<std::string> links_in(const std::string& folder) {
    std::vector<std::string> links;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_symlink())
            links.push_back(item.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(links.begin(), links.end());
    return links;
}

class ReceivedSimpleDataTest : public ::testing::Test {
protected:
    // The modifier state belongs to the display and outlives a test. Releasing the keys here also
    // covers a test body that an assertion ended early.
    void TearDown() override { set_modifiers(0); }
};

} // namespace

TEST_F(ReceivedSimpleDataTest, DecidesAndStartsWhatADropDoes) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        Tree tree;
        // The row is passed over with a printed note. GTEST_SKIP would return from the test body
        // and drop the remaining rows too.
        if (needs_far(row) && !tree.haveFar) {
            std::printf("[ SKIPPED  ] %s: /dev/shm is not another file system here\n", row.name);
            continue;
        }
        // These files are made before the drop so that their names are taken. With "a.txt" and
        // "a.txt link" in dest, the new link has to become "a.txt link 2".
        for (const std::string& path : row.existing)
            WriteFile(tree.Path(path), "keep");
        // While this object lives, moves, copies and launches are recorded instead of carried out,
        // which is why src/a.txt can be expected in place after each row.
        RecordingStarters starters;

        // A row without entries still gets a field, but of another type, so the search for refs is
        // tried on a message that is not empty. The 5 counts the four letters and the terminating
        // zero.
        BMessage drop(B_SIMPLE_DATA);
        if (row.dropped.empty())
            drop.AddData("text/plain", B_MIME_TYPE, "attr", 5);
        // Used for its device and directory numbers: the raw names below are placed in the folder
        // src through them.
        const entry_ref src = RefFor(tree.Path("src/a.txt"));
        for (const std::string& path : row.dropped) {
            // The '@' is cut off and the rest becomes the leaf name unchecked: "@" gives an empty
            // name, "@.." gives ".." and "@x/y" gives "x/y".
            if (path[0] == '@') {
                entry_ref raw(src.device, src.directory, nullptr);
                // The entry_ref frees its name with free when it is destroyed, so the name has to
                // come from strdup.
                raw.name = strdup(path.c_str() + 1);
                drop.AddRef(row.field, &raw);
            } else {
                const entry_ref ref = RefFor(tree.Path(path));
                drop.AddRef(row.field, &ref);
            }
        }
        // Leaving the field out is not the same as sending 0: without it a.txt is moved to dest,
        // and with 0 the drop is cancelled.
        if (row.actions != kNoActions)
            drop.AddInt32("actions", row.actions);
        if (row.interactif >= 0)
            drop.AddBool("corvane:interactif", row.interactif == 1);
        // The keys have to be in place before received_simple_data runs, as the rows with control
        // and option depend on them.
        set_modifiers(row.keys);

        // Gathers the labels of each pop-up shown during the call. It stays empty if none appears,
        // and a second pop-up would append to it, so both cases are caught by the comparison with
        // the row.
        std::vector<std::string> offered;
        // Answers the pop-up in place of a user. It captures locals by reference and must stay in
        // scope until the drop has returned.
        ScopedPopUpAnswerer answerer([&](const PopUpQuestion& question) {
            int32 answer = kPopUpDismissed;
            for (size_t i = 0; i < question.items.size(); i++) {
                if (question.items[i].separator)
                    continue;
                offered.push_back(question.items[i].label);
                // The answer is an index into all items, separators included, while `offered`
                // leaves separators out. The two positions must not be mixed up. If no label
                // matches, the pop-up counts as dismissed.
                if (row.choose != nullptr && question.items[i].label == row.choose)
                    answer = static_cast<int32>(i);
            }
            // An EXPECT is needed here, since the ASSERT macros return without a value and cannot
            // be used in a function that returns one.
            EXPECT_EQ(question.title, "action");
            return answer;
        });

        drop_outcome outcome;
        status_t status;
        if (row.target != nullptr) {
            entry_ref target = RefFor(tree.Path(row.target));
            status = received_simple_data(&drop, &target, &outcome, row.kind);
        } else {
            // What the virtual folder permits. Each kind includes copying; kHighBit adds the value
            // with just the sign bit set, and kCopyAndLink adds links, which must still not be
            // offered there.
            std::vector<int32> answers = {K_DROP_COPY};
            if (row.remote == kHighBit)
                answers.push_back(INT32_MIN);
            if (row.remote == kCopyAndLink)
                answers.push_back(K_DROP_LINK);
            KEncapsuledEntry remote(new AnsweringFolder(1000 + row.remote, answers));
            status = received_simple_data(&drop, remote.Entry(), &outcome, row.kind);
        }

        EXPECT_EQ(status, row.status);
        EXPECT_EQ(offered, row.offered);
        // Read after the call has returned. If nothing was started, the record's empty starter and
        // names match the defaults of Expected.
        const RecordingStarters::Started started = starters.Last();
        EXPECT_EQ(started.starter, row.started.starter);
        EXPECT_EQ(started.names, row.started.names);
        // The target is compared just for rows that start something. Its leaf name is used, so
        // "far" is expected as corvane-glue- followed by the process id, and not as the word in
        // the table.
        if (!row.started.starter.empty()) {
            const std::string name =
                row.started.target == "remote"
                    ? "remote"
                    : fs::path(tree.Path(row.started.target)).filename().string();
            EXPECT_EQ(started.target, name);
        }
        // Sorted on both sides, so a row may list its links in any order. Rows without links check
        // through the same comparison that dest got none.
        std::vector<std::string> links = row.links;
        std::sort(links.begin(), links.end());
        EXPECT_EQ(links_in(tree.Path("dest")), links);
        for (const std::string& link : row.links) {
            std::error_code error;
            // fs::exists follows the link, so it is false when the link points to nothing. The
            // check above only compares names and would not notice that.
            EXPECT_TRUE(fs::exists(fs::path(tree.Path("dest")) / link, error))
                << link << " dangles";
        }
        for (const std::string& path : row.existing)
            EXPECT_EQ(copy_test::ReadFile(tree.Path(path)), "keep") << path << " was replaced";
        EXPECT_EQ(outcome.skipped, row.skipped);
        EXPECT_EQ(outcome.originalsStay, row.originalsStay);
        // Nothing of the user's moved: the starters only record.
        EXPECT_TRUE(fs::exists(tree.Path("src/a.txt")));
    }
}

// A starter that is not set must give an error and not a crash. The first drop stays on one file
// system and needs the move starter; adding "actions" with K_DROP_COPY turns the second into a
// copy.
TEST_F(ReceivedSimpleDataTest, WithoutStartersADropFailsPlainly) {
    Tree tree;
    // Each setter returns the starter it replaces. Both are kept because the starters are shared
    // by the whole process.
    KDropStarters::Starter move = KDropStarters::SetMoveStarter(nullptr);
    KDropStarters::Starter copy = KDropStarters::SetCopyStarter(nullptr);
    BMessage drop(B_SIMPLE_DATA);
    const entry_ref a = RefFor(tree.Path("src/a.txt"));
    drop.AddRef("refs", &a);
    entry_ref dest = RefFor(tree.Path("dest"));
    EXPECT_EQ(received_simple_data(&drop, &dest), B_NO_INIT);
    drop.AddInt32("actions", K_DROP_COPY);
    EXPECT_EQ(received_simple_data(&drop, &dest), B_NO_INIT);
    // Puts the old starters back for later tests. The checks above are EXPECTs, so a failed one
    // does not skip this.
    KDropStarters::SetMoveStarter(std::move(move));
    KDropStarters::SetCopyStarter(std::move(copy));
}

// The dropped file is valid throughout, so B_ENTRY_NOT_FOUND can come from the target alone: first
// a name that was never created, then a null pointer for each overload.
TEST_F(ReceivedSimpleDataTest, TargetsThatAreNotThere) {
    Tree tree;
    RecordingStarters starters;
    BMessage drop(B_SIMPLE_DATA);
    const entry_ref a = RefFor(tree.Path("src/a.txt"));
    drop.AddRef("refs", &a);
    entry_ref gone = RefFor(tree.Path("gone"));
    EXPECT_EQ(received_simple_data(&drop, &gone), B_ENTRY_NOT_FOUND);
    // The casts choose the overload; a bare nullptr would fit both pointer types and be ambiguous.
    EXPECT_EQ(received_simple_data(&drop, static_cast<entry_ref*>(nullptr)), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(received_simple_data(&drop, static_cast<KPureEntry*>(nullptr)), B_ENTRY_NOT_FOUND);
    // The recorder covers the three calls above, so an empty starter shows that none of them
    // started anything.
    EXPECT_EQ(starters.Last().starter, "");
}

TEST(DragMessageTest, NegotiationFieldsFollowTheCallersOwn) {
    // This `what` is replaced: the call must turn it into B_SIMPLE_DATA and still keep the refs
    // added before it.
    BMessage drag('xxxx');
    entry_ref ref(1, 2, "file");
    drag.AddRef("refs", &ref);
    BMessage inner(K_DRAG_ENTRIES);
    inner.AddInt32("corvane:indexes", 3);
    ASSERT_EQ(init_drag_and_drop_message(&drag, &inner), B_OK);
    EXPECT_EQ(drag.what, static_cast<uint32>(B_SIMPLE_DATA));
    EXPECT_TRUE(drag.HasRef("refs"));
    // The order of the values counts, since a receiver can read them by index: copy comes before
    // trash, and the three specifier texts are compared by index too.
    int32 action = 0;
    EXPECT_EQ(drag.FindInt32("be:actions", 0, &action), B_OK);
    EXPECT_EQ(action, static_cast<int32>(B_COPY_TARGET));
    EXPECT_EQ(drag.FindInt32("be:actions", 1, &action), B_OK);
    EXPECT_EQ(action, static_cast<int32>(B_TRASH_TARGET));
    const char* texts[] = {"create link here", "copy here", "move here"};
    for (int32 i = 0; i < 3; i++) {
        const char* text = nullptr;
        EXPECT_EQ(drag.FindString("be:actionspecifier", i, &text), B_OK);
        EXPECT_STREQ(text, texts[i]);
    }
    EXPECT_STREQ(drag.GetString("be:types", ""), B_FILE_MIME_TYPE);
    // The expected name is a single space. The default is an empty string, so a missing field
    // fails the check.
    EXPECT_STREQ(drag.GetString("be:clip_name", ""), " ");
    EXPECT_TRUE(drag.HasString("corvane:sign"));
    BMessage copied;
    // The inner message travels as a nested copy, and both its `what` and its own fields must come
    // through.
    ASSERT_EQ(drag.FindMessage("be:originator-data", &copied), B_OK);
    EXPECT_EQ(copied.what, K_DRAG_ENTRIES);
    EXPECT_EQ(copied.GetInt32("corvane:indexes", 0), 3);
    // A null drag message is refused with an error before anything is written to it.
    EXPECT_EQ(init_drag_and_drop_message(nullptr, &inner), B_BAD_VALUE);
}
