// Whether a mount keeps attributes (user xattrs), by kind and by probe.

#include "VolumeFacts.h"
#include "StorageScratchFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/xattr.h>

namespace {

using BPrivate::MountInfo;
using BPrivate::volume_knows_attr;

// Mount ids far above any real one, so that no real mount shares an answer.
int32 sNextId = 900000;

MountInfo Mount(const char* type, const std::string& place) {
    MountInfo mount;
    mount.mountId = sNextId++;
    mount.stDev = 0x2a;
    mount.fsType = type;
    mount.source = "none";
    mount.mountPoint = place;
    return mount;
}

class VolumeFacts : public StorageScratch {
protected:
    // The scratch folder's file system keeps user xattrs.
    bool ScratchKeepsXattrs() const {
        char value[1];
        return getxattr(fRoot.c_str(), "user.corvane.test", value, sizeof(value)) >= 0 ||
               errno == ENODATA;
    }
};

TEST_F(VolumeFacts, KindsWithoutUserXattrsAnswerFalseWhateverTheProbeSays) {
    if (!ScratchKeepsXattrs())
        GTEST_SKIP() << "the scratch folder keeps no user xattrs";
    // Each mount point is a folder where a probe succeeds: only the kind may
    // say no.
    const struct {
        const char* type;
        bool knows;
    } cases[] = {
        {"ramfs", false}, {"proc", false},    {"sysfs", false},
        {"vfat", false},  {"iso9660", false}, {"cgroup2", false},
        {"ext4", true},   {"tmpfs", true},    {"fuse.sshfs", true},
    };
    for (const auto& test : cases)
        EXPECT_EQ(volume_knows_attr(Mount(test.type, fRoot)), test.knows) << test.type;
}

TEST_F(VolumeFacts, UnprobeableMountGoesByItsKind) {
    const std::string gone = At("no-such-folder");
    const struct {
        const char* type;
        bool knows;
    } cases[] = {
        {"ext4", true},  {"xfs", true},   {"btrfs", true},      {"ramfs", false},
        {"nfs4", false}, {"proc", false}, {"unknownfs", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(volume_knows_attr(Mount(test.type, gone)), test.knows) << test.type;
}

TEST_F(VolumeFacts, ReusedMountIdAndDeviceDoNotInheritTheOldAnswer) {
    if (!ScratchKeepsXattrs())
        GTEST_SKIP() << "the scratch folder keeps no user xattrs";
    // The kernel gives a new mount the id and anonymous device of one that
    // is gone: a tmpfs with xattrs replaced by a ramfs in the same place.
    MountInfo before = Mount("tmpfs", fRoot);
    ASSERT_TRUE(volume_knows_attr(before));
    MountInfo after = before;
    after.fsType = "ramfs";
    EXPECT_FALSE(volume_knows_attr(after));
    // The same with a kind that is probed: a new mount elsewhere.
    MountInfo moved = before;
    moved.fsType = "unknownfs";
    moved.mountPoint = At("no-such-folder");
    EXPECT_FALSE(volume_knows_attr(moved));
}

} // namespace
