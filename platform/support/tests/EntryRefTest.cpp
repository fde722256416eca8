// entry_ref and node_ref: comparison, the device table, the folder table,
// path_for_ref, ref_for_parent_path and leaf-name checks.

#include <EntryRef.h>

#include <Errors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// Checks refs that name a file-system entry by device, folder and leaf name, and the tables that
// turn those numbers back into a path. Refs are built by hand or by ref_for_parent_path and
// resolved by path_for_ref, which uses the ref's own parent path or else the folder table. Tests
// that need a real folder get an emptied one from scratch, whose path ends without a slash so that
// "/child" can be appended.
std::string scratch(const char* name) {
    std::string path = ::testing::TempDir();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

struct LeafCase {
    const char* label;
    std::string name;
    bool valid;
};

class LeafNames : public ::testing::TestWithParam<LeafCase> {};

// Puts each name through the plain check and through set_name. The two must agree except on ".",
// which the plain check refuses and set_name accepts.
TEST_P(LeafNames, Checked) {
    const LeafCase& row = GetParam();
    EXPECT_EQ(BPrivate::is_valid_leaf_name(row.name.c_str()), row.valid) << row.label;
    entry_ref ref;
    if (row.name == ".")
        EXPECT_EQ(ref.set_name(row.name.c_str()), B_OK); // the root's own name
    else
        EXPECT_EQ(ref.set_name(row.name.c_str()) == B_OK, row.valid) << row.label;
}

// A name of 255 bytes is the longest accepted. Only the exact names "." and ".." are refused for
// their dots, so "..." and ".hidden" pass. The label becomes part of the test's name, so it must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, LeafNames,
    ::testing::Values(LeafCase{"plain", "file.txt", true}, LeafCase{"empty", "", false},
                      LeafCase{"dot", ".", false}, LeafCase{"dotdot", "..", false},
                      LeafCase{"hidden", ".hidden", true}, LeafCase{"dots", "...", true},
                      LeafCase{"slash", "a/b", false}, LeafCase{"trailing_slash", "a/", false},
                      LeafCase{"longest", std::string(255, 'x'), true},
                      LeafCase{"too_long", std::string(256, 'x'), false},
                      LeafCase{"utf8", "caf\xc3\xa9", true}),
    [](const ::testing::TestParamInfo<LeafCase>& info) { return info.param.label; });

TEST(EntryRef, ComparesByPlatformFieldsOnly) {
    entry_ref a(3, 42, "name");
    entry_ref b(3, 42, "name");
    // The parent paths differ on purpose: neither equality nor the hash may depend on them, or two
    // refs to the same entry would count as different.
    a.set_parent_path("/one");
    b.set_parent_path("/elsewhere");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<entry_ref>()(a), std::hash<entry_ref>()(b));

    // Each of these differs from a in one field: device, directory, the case of the name, or a
    // null name.
    const std::vector<entry_ref> others = {entry_ref(4, 42, "name"), entry_ref(3, 43, "name"),
                                           entry_ref(3, 42, "Name"), entry_ref(3, 42, nullptr)};
    for (const entry_ref& other : others)
        EXPECT_NE(a, other);
    EXPECT_EQ(entry_ref(), entry_ref());
}

TEST(EntryRef, CopiesAndMovesKeepNameAndParent) {
    entry_ref original(1, 2, "leaf");
    original.set_parent_path("/parent");
    entry_ref copy(original);
    EXPECT_STREQ(copy.name, "leaf");
    EXPECT_NE(copy.name, original.name); // its own copy
    // Unlike the name, the parent path is expected to be shared between the copies.
    EXPECT_EQ(copy.shared_parent_path(), original.shared_parent_path());

    entry_ref moved(std::move(copy));
    EXPECT_STREQ(moved.name, "leaf");
    EXPECT_STREQ(moved.parent_path(), "/parent");
    // The move hands over the name and leaves null behind, so one string does not end up with two
    // owners.
    EXPECT_EQ(copy.name, nullptr);

    entry_ref assigned;
    assigned = original;
    assigned = assigned; // self-assignment keeps the ref
    EXPECT_EQ(assigned, original);
    EXPECT_STREQ(assigned.name, "leaf");
}

TEST(NodeRef, OrdersAndHashes) {
    // The repeated (1, 5) collapses into one element, which needs the hash and equality to agree.
    std::unordered_set<node_ref> set = {node_ref(1, 5), node_ref(1, 5), node_ref(2, 5)};
    EXPECT_EQ(set.size(), 2u);
    // The device is compared before the node: (1, 9) sorts first although 9 is greater than 0.
    EXPECT_LT(node_ref(1, 9), node_ref(2, 0));
    EXPECT_LT(node_ref(1, 1), node_ref(1, 2));
    EXPECT_NE(node_ref(1, 1), node_ref(1, 2));
}

TEST(DeviceTable, StableSmallIdsFromAnyThread) {
    // The keys are made-up numbers; the table maps a 64-bit value to an id without needing a real
    // device.
    const uint64 base = 0xABCD000000ULL;
    const device_t first = BPrivate::device_for_st_dev(base);
    EXPECT_GE(first, 0);
    std::vector<device_t> seen(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i, base] {
            // Eight threads ask for the same three keys, base + 1 to base + 3, so the first use of
            // a key can race with other lookups of it. Each thread writes only its own element of
            // seen, so the vector itself needs no lock.
            for (int k = 0; k < 100; ++k)
                seen[i] = BPrivate::device_for_st_dev(base + 1 + static_cast<uint64>(k % 3));
        });
    for (std::thread& thread : threads)
        thread.join();
    // The id handed out before the threads ran must not change as more keys are added.
    EXPECT_EQ(BPrivate::device_for_st_dev(base), first);
    const device_t a = BPrivate::device_for_st_dev(base + 1);
    const device_t b = BPrivate::device_for_st_dev(base + 2);
    const device_t c = BPrivate::device_for_st_dev(base + 3);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    uint64 back = 0;
    ASSERT_TRUE(BPrivate::st_dev_for_device(b, &back));
    EXPECT_EQ(back, base + 2);
    // A negative id and one far above those handed out here both answer false.
    EXPECT_FALSE(BPrivate::st_dev_for_device(-1, &back));
    EXPECT_FALSE(BPrivate::st_dev_for_device(100000, &back));
}

TEST(PathForRef, ViaParentPathAndViaFolderTable) {
    const std::string folder = scratch("refs");
    entry_ref ref;
    // Besides filling in the ref, this records the folder in the folder table, which the bare ref
    // below depends on.
    ASSERT_EQ(BPrivate::ref_for_parent_path(folder.c_str(), "child", &ref), B_OK);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The directory field is the folder's inode number, while the device field holds the table's
    // id and not the raw st_dev.
    EXPECT_EQ(ref.directory, static_cast<node_t>(st.st_ino));
    EXPECT_EQ(ref.device, BPrivate::device_for_st_dev(st.st_dev));

    std::string path;
    ASSERT_EQ(BPrivate::path_for_ref(ref, &path), B_OK);
    EXPECT_EQ(path, folder + "/child"); // the entry need not exist

    // A ref rebuilt from its fields alone finds the folder in the table.
    const entry_ref bare(ref.device, ref.directory, "other");
    // With no parent path in the ref, path_for_ref has only the table to go by.
    ASSERT_EQ(bare.parent_path(), nullptr);
    ASSERT_EQ(BPrivate::path_for_ref(bare, &path), B_OK);
    EXPECT_EQ(path, folder + "/other");

    // The table is checked against the file system: a moved folder is stale.
    const std::string moved = folder + "-moved";
    // A non-empty folder left by an earlier run would make the rename fail.
    std::filesystem::remove_all(moved);
    std::filesystem::rename(folder, moved);
    // The rename keeps the inode, so the ref's numbers still identify the folder, but the recorded
    // path no longer leads to it. The answer must be an error and not the old path.
    EXPECT_EQ(BPrivate::path_for_ref(bare, &path), B_ENTRY_NOT_FOUND);
    std::string found;
    EXPECT_FALSE(BPrivate::folder_path(node_ref(ref.device, ref.directory), &found));
    // Recording the new path for the same node replaces the stale one, and the unchanged ref
    // resolves again.
    BPrivate::remember_folder_path(node_ref(ref.device, ref.directory), moved);
    ASSERT_EQ(BPrivate::path_for_ref(bare, &path), B_OK);
    EXPECT_EQ(path, moved + "/other");
}

TEST(PathForRef, Refusals) {
    std::string path;
    // A malformed ref (negative device, no name, bad leaf) answers B_BAD_VALUE; a well-formed one
    // whose folder is not recorded answers B_ENTRY_NOT_FOUND.
    EXPECT_EQ(BPrivate::path_for_ref(entry_ref(-3, 1, "virtual"), &path), B_BAD_VALUE);
    EXPECT_EQ(BPrivate::path_for_ref(entry_ref(0, 1, nullptr), &path), B_BAD_VALUE);
    entry_ref sneaky(0, 1, "x");
    sneaky.set_parent_path("/tmp");
    // Writing the field directly goes round the check in set_name, so path_for_ref has to check
    // the leaf itself, or the result would climb out of /tmp. The new name comes from strdup
    // because name is storage released with free.
    free(sneaky.name);
    sneaky.name = strdup("../etc"); // as a careless decoder might leave it
    EXPECT_EQ(BPrivate::path_for_ref(sneaky, &path), B_BAD_VALUE);
    EXPECT_EQ(BPrivate::path_for_ref(entry_ref(0, 999999999, "unknown"), &path), B_ENTRY_NOT_FOUND);
}

TEST(RefForParentPath, RootAndCleaning) {
    entry_ref root;
    // The root has no parent to be named in, so its ref is the root folder itself with the leaf
    // "."; it resolves to "/" and not "/.".
    ASSERT_EQ(BPrivate::ref_for_parent_path("/", ".", &root), B_OK);
    struct stat st;
    ASSERT_EQ(stat("/", &st), 0);
    EXPECT_EQ(root.directory, static_cast<node_t>(st.st_ino));
    EXPECT_STREQ(root.name, ".");
    EXPECT_STREQ(root.parent_path(), "/");
    std::string path;
    ASSERT_EQ(BPrivate::path_for_ref(root, &path), B_OK);
    EXPECT_EQ(path, "/");

    const std::string folder = scratch("clean");
    std::filesystem::create_directories(folder + "/sub");
    entry_ref ref;
    ASSERT_EQ(BPrivate::ref_for_parent_path((folder + "/sub/..//./").c_str(), "x", &ref), B_OK);
    // The expected value is the canonical path, since the temporary directory may itself be
    // reached through a symbolic link.
    EXPECT_STREQ(ref.parent_path(), std::filesystem::canonical(folder).c_str());

    // The leaf "." was accepted for "/" above, but is refused for an ordinary folder.
    EXPECT_EQ(BPrivate::ref_for_parent_path(folder.c_str(), ".", &ref), B_BAD_VALUE);
    EXPECT_EQ(BPrivate::ref_for_parent_path(folder.c_str(), "a/b", &ref), B_BAD_VALUE);
    EXPECT_EQ(BPrivate::ref_for_parent_path((folder + "/missing").c_str(), "x", &ref),
              B_ENTRY_NOT_FOUND);
    const std::string file = folder + "/file";
    // An existing plain file used as the parent must answer differently from a missing folder.
    FILE* out = fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fclose(out);
    EXPECT_EQ(BPrivate::ref_for_parent_path(file.c_str(), "x", &ref), B_NOT_A_DIRECTORY);
    EXPECT_EQ(BPrivate::ref_for_parent_path("", "x", &ref), B_BAD_VALUE);
}

} // namespace
