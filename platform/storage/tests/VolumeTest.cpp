// Volumes: the boot volume, the roster walk, fs_info and the mount table.

#include "MountTable.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <Volume.h>
#include <VolumeRoster.h>
#include <fs_info.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using BPrivate::MountInfo;
using BPrivate::MountTable;

TEST(Volume, BootVolumeIsTheRoot) {
    BVolumeRoster roster;
    BVolume boot;
    ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
    EXPECT_EQ(boot.Device(), dev_for_path("/"));
    // A full disk may report zero free bytes, so only the capacity has to be strictly positive.
    EXPECT_GT(boot.Capacity(), 0);
    EXPECT_GE(boot.FreeBytes(), 0);
    EXPECT_LE(boot.FreeBytes(), boot.Capacity());
    EXPECT_GT(boot.BlockSize(), 0);
    char name[B_FILE_NAME_LENGTH];
    ASSERT_EQ(boot.GetName(name), B_OK);
    EXPECT_GT(strlen(name), 0u);
    EXPECT_EQ(boot.SetName("other"), B_NOT_ALLOWED);
    EXPECT_FALSE(boot.KnowsQuery());
    EXPECT_EQ(boot.KnowsMime(), boot.KnowsAttr());
    BDirectory root;
    ASSERT_EQ(boot.GetRootDirectory(&root), B_OK);
    EXPECT_EQ(root.PathString(), "/");
    EXPECT_TRUE(root.IsRootDirectory());

    // Reaching the volume through an entry has to give one that compares equal to the roster's
    // boot volume.
    BEntry entry("/");
    BVolume viaEntry;
    ASSERT_EQ(entry.GetVolume(&viaEntry), B_OK);
    EXPECT_EQ(viaEntry, boot);
}

TEST(Volume, RosterListsEachVisibleVolumeOnce) {
    BVolumeRoster roster;
    BVolume volume;
    std::set<device_t> seen;
    bool sawRoot = false;
    while (roster.GetNextVolume(&volume) == B_OK) {
        EXPECT_EQ(volume.InitCheck(), B_OK);
        // The second member of insert's result is false for a device id already in the set, so a
        // volume listed twice fails here.
        EXPECT_TRUE(seen.insert(volume.Device()).second) << volume.Device();
        sawRoot = sawRoot || volume.Device() == dev_for_path("/");
    }
    EXPECT_TRUE(sawRoot);
    // Pseudo file systems stay out of the walk but can still be asked about.
    EXPECT_EQ(seen.count(dev_for_path("/proc")), 0u);
    BVolume proc(dev_for_path("/proc"));
    EXPECT_EQ(proc.InitCheck(), B_OK);
    EXPECT_FALSE(proc.KnowsAttr());
    EXPECT_FALSE(proc.IsPersistent());

    roster.Rewind();
    // The loop above ran the roster to its end, so a successful call here shows that Rewind starts
    // the walk again.
    ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
    EXPECT_EQ(BVolume(-3).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BVolume(100000).InitCheck(), B_BAD_VALUE);
    // The error comes back in place of the byte count, so a caller of Capacity has to tell the two
    // apart.
    BVolume unset;
    EXPECT_EQ(unset.Capacity(), B_NO_INIT);
}

TEST(Volume, WatchingNeedsAValidTarget) {
    BVolumeRoster roster;
    EXPECT_EQ(roster.StartWatching(BMessenger()), B_BAD_VALUE);
    EXPECT_FALSE(roster.Messenger().IsValid());
    roster.StopWatching(); // harmless when not watching
}

TEST(Volume, FsInfoOfTheRoot) {
    fs_info info;
    ASSERT_EQ(fs_stat_dev(dev_for_path("/"), &info), B_OK);
    EXPECT_EQ(info.dev, dev_for_path("/"));
    EXPECT_GT(info.total_blocks, 0);
    EXPECT_GT(info.block_size, 0);
    EXPECT_GT(strlen(info.fsh_name), 0u);
    EXPECT_NE(info.flags & B_FS_IS_PERSISTENT, 0u);
    EXPECT_EQ(info.flags & B_FS_HAS_QUERY, 0u);
    EXPECT_EQ(fs_stat_dev(-1, &info), B_BAD_VALUE);

    // next_dev keeps its place in the cookie, which starts at 0; a negative result ends the walk.
    int32 cookie = 0;
    int count = 0;
    while (next_dev(&cookie) >= 0)
        ++count;
    EXPECT_GE(count, 1);
    EXPECT_EQ(dev_for_path("/no/such/path"), B_ENTRY_NOT_FOUND);
}

TEST(MountTable, ParsesMountinfoLines) {
    // Optional fields such as shared:7 may stand before the lone dash, so the file system type and
    // source have to be found from the dash and not by a fixed column.
    const std::string text =
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "40 28 8:17 / /media/user/My\\040Disk ro,nosuid shared:7 - vfat /dev/sdb1 rw\n"
        "41 28 0:50 / /tmp rw - tmpfs tmpfs rw\n"
        "42 28 0:51 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "43 28 0:52 / /mnt/share rw - nfs4 server:/export rw\n"
        "garbage line\n";
    const std::vector<MountInfo> mounts = MountTable::Parse(text);
    // Seven lines go in and six mounts come out: the malformed line is skipped and does not spoil
    // the rest.
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_TRUE(mounts[0].userVisible);
    EXPECT_FALSE(mounts[1].userVisible);
    // Mountinfo writes a space as the octal escape \040 (4 * 8 = 32), which the parser has to turn
    // back.
    EXPECT_EQ(mounts[2].mountPoint, "/media/user/My Disk");
    // The ro comes from the mount's own options before the dash; the rw after the source does not
    // override it.
    EXPECT_TRUE(mounts[2].readOnly);
    EXPECT_EQ(mounts[2].source, "/dev/sdb1");
    EXPECT_TRUE(mounts[2].userVisible);
    EXPECT_TRUE(mounts[3].userVisible);  // tmpfs at /tmp
    EXPECT_FALSE(mounts[4].userVisible); // tmpfs elsewhere
    EXPECT_TRUE(mounts[5].userVisible);
}

TEST(MountTable, RecordsVolumeRootsForNodeRefs) {
    MountInfo root;
    ASSERT_TRUE(MountTable::Default().FindMountPoint("/", &root));
    EXPECT_GE(root.rootNode, 0);
    std::string path;
    // folder_path answers only from recorded paths and checks them with stat, so this passes when
    // "/" is recorded under the same device and node that the mount table reports.
    ASSERT_TRUE(BPrivate::folder_path(node_ref(root.device, root.rootNode), &path));
    EXPECT_EQ(path, "/");
}

} // namespace
