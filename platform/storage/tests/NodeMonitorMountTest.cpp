// The mount table diff behind B_DEVICE_MOUNTED / B_DEVICE_UNMOUNTED.

#include <EntryRef.h>

#include "MountTable.h"
#include "MountWatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using BPrivate::MountChange;
using BPrivate::MountTable;
using BPrivate::MountWatcher;

// The rows are in the format of /proc/self/mountinfo: mount id, parent id, major:minor device,
// root within the device, mount point, options. The device number decides whether two lines belong
// to the same device.
const char* const kRoot = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
const char* const kHome = "25 22 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n";
const char* const kStick = "30 22 8:17 / /media/u/STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw\n";
// Differs from kStick in the options alone, so device and mount point stay the same.
const char* const kStickRemounted =
    "30 22 8:17 / /media/u/STICK ro,nosuid shared:5 - vfat /dev/sdb1 ro\n";
// Shows a part of device 8:2, which kHome already mounts, at a second place.
const char* const kHomeBind = "31 22 8:2 /u /srv/u rw,relatime shared:2 - ext4 /dev/sda2 rw\n";
// The kernel writes a space in a path as the octal escape \040; the parser has to turn it back, so
// the expected mount point is "/media/u/My Disk".
const char* const kEscaped = "32 22 8:33 / /media/u/My\\040Disk rw shared:6 - ext4 /dev/sdc1 rw\n";

struct DiffRow {
    const char* name;
    std::string before;
    std::string after;
    // (mounted, mount point), in the order reported.
    std::vector<std::pair<bool, std::string>> expected;
};

class MountDiffTest : public ::testing::TestWithParam<DiffRow> {};

// Makes gtest print the row's name when a test fails, in place of the raw bytes of the struct.
void PrintTo(const DiffRow& row, std::ostream* out) {
    *out << row.name;
}

// Parses both texts, compares them and reduces the changes to pairs. The order counts: vectors are
// compared, not sets.
TEST_P(MountDiffTest, ReportsDevicesThatCameAndWent) {
    const DiffRow& row = GetParam();
    std::vector<MountChange> changes =
        MountWatcher::Diff(MountTable::Parse(row.before), MountTable::Parse(row.after));
    std::vector<std::pair<bool, std::string>> found;
    for (const MountChange& change : changes)
        found.emplace_back(change.mounted, change.mount.mountPoint);
    EXPECT_EQ(found, row.expected);
}

const std::string kBase = std::string(kRoot) + kHome;

// News is a device's first mount or its last unmount. With 8:2 at /home and /srv/u, losing one of
// them reports nothing; losing both gives one report, for /srv/u, the later line. In the swap the
// unmount precedes the mount.
INSTANTIATE_TEST_SUITE_P(
    Tables, MountDiffTest,
    ::testing::Values(
        DiffRow{"Unchanged", kBase, kBase, {}},
        DiffRow{"StickMounted", kBase, kBase + kStick, {{true, "/media/u/STICK"}}},
        DiffRow{"StickUnmounted", kBase + kStick, kBase, {{false, "/media/u/STICK"}}},
        DiffRow{"RemountIsNoNews", kBase + kStick, kBase + kStickRemounted, {}},
        DiffRow{"BindMountOfAMountedDeviceIsNoNews", kBase, kBase + kHomeBind, {}},
        DiffRow{"OneOfTwoMountsGoneIsNoNews", kBase + kHomeBind, kBase, {}},
        DiffRow{"LastMountOfADeviceGone", kBase + kHomeBind, kRoot, {{false, "/srv/u"}}},
        DiffRow{"SwapReportsTheUnmountFirst",
                kBase + kStick,
                kBase + kEscaped,
                {{false, "/media/u/STICK"}, {true, "/media/u/My Disk"}}},
        DiffRow{"EmptyTextIsNoMounts", kBase, "", {{false, "/"}, {false, "/home"}}},
        DiffRow{"GarbageLinesAreSkipped", kBase, kBase + "not a mountinfo line\n\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is mounted on the folder here, so stat() gives the number of the folder itself, which is
// the one the parent's entry holds. The path is passed with a trailing slash, which must not
// change the result.
TEST(MountWatcherTest, CoveredFolderIsTheEntryOfTheParent) {
    std::string root = ::testing::TempDir() + "/covered";
    std::filesystem::create_directories(root + "/point");
    struct stat st;
    ASSERT_EQ(stat((root + "/point").c_str(), &st), 0);

    node_ref folder;
    ASSERT_TRUE(MountWatcher::CoveredFolder(root + "/point/", &folder));
    EXPECT_EQ(folder, node_ref(BPrivate::device_for_st_dev(st.st_dev), st.st_ino));

    // The root has no parent to look in, a relative path has no fixed start, and a missing folder
    // has no entry; these give false and not a made-up node.
    EXPECT_FALSE(MountWatcher::CoveredFolder("/", &folder));
    EXPECT_FALSE(MountWatcher::CoveredFolder("relative/path", &folder));
    EXPECT_FALSE(MountWatcher::CoveredFolder(root + "/missing", &folder));
    std::filesystem::remove_all(root);
}

// Start() takes the table as it is now for its baseline, so mounts that already exist are not
// reported as changes.
TEST(MountWatcherTest, StartsOnTheLiveTable) {
    MountWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    EXPECT_GE(watcher.Descriptor(), 0);
    // Nothing was mounted in between.
    EXPECT_TRUE(watcher.Changes().empty());
}

} // namespace
