/*
 * Looks up a note compiled into the test program through BResources, by name, by id and by index,
 * and checks that all three agree. Lookups that miss answer null, false or an error code, and
 * calls that would change the resources are refused. A BResources set on the running program's own
 * file finds the same note, while one set on another file or on nothing reports why in InitCheck
 * and still answers lookups with a miss.
 */
#include <Application.h>
#include <File.h>
#include <Resources.h>
#include <TypeConstants.h>

#include "StorageScratchFixture.h"

#include <cstring>
#include <string>

namespace {

constexpr type_code kText = B_ASCII_TYPE; // 'TEXT', the test note's type
// Must match the compiled resource byte for byte, length included; the partial read below also
// counts its offset in this text.
const std::string kNote = "A test resource of the storage kit: a few bytes of text.\n";

class ResourcesTest : public StorageScratch {};

} // namespace

TEST_F(ResourcesTest, CompiledResourceByNameAndId) {
    BResources* resources = BApplication::AppResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources, BApplication::AppResources());
    ASSERT_EQ(resources->InitCheck(), B_OK);

    size_t size = 0;
    const void* byName = resources->LoadResource(kText, "corvane_test_note", &size);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(byName), size), kNote);
    const void* byId = resources->LoadResource(kText, 1, &size);
    // Equal pointers, not just equal bytes: both lookups lead to the same data.
    EXPECT_EQ(byId, byName);
    EXPECT_TRUE(resources->HasResource(kText, 1));
    EXPECT_TRUE(resources->HasResource(kText, "corvane_test_note"));

    int32 id = 0;
    const char* name = nullptr;
    ASSERT_TRUE(resources->GetResourceInfo(kText, "corvane_test_note", &id, &size));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(size, kNote.size());
    ASSERT_TRUE(resources->GetResourceInfo(kText, int32(1), &name, &size));
    EXPECT_STREQ(name, "corvane_test_note");

    // The walk by index finds it too.
    bool found = false;
    type_code type = 0;
    // The walk has no count to go by; it ends at the first index for which GetResourceInfo answers
    // false.
    for (int32 i = 0; resources->GetResourceInfo(i, &type, &id, &name, &size); i++)
        found = found || (type == kText && std::strcmp(name, "corvane_test_note") == 0);
    EXPECT_TRUE(found);
    EXPECT_FALSE(resources->GetResourceInfo(int32(-1), &type, &id, &name, &size));

    // Four bytes are read, and the fifth stays zero to end the string. Offset 2 skips "A ", so
    // bytes 2 to 5 of the note are "test".
    char part[5] = {};
    EXPECT_EQ(resources->ReadResource(kText, 1, part, 2, 4), 4);
    EXPECT_STREQ(part, "test");
    // An offset past the end reads 0 bytes and is no error, unlike a missing resource, which gives
    // B_ENTRY_NOT_FOUND.
    EXPECT_EQ(resources->ReadResource(kText, 1, part, 1000, 4), 0);
}

TEST_F(ResourcesTest, MissingResources) {
    BResources* resources = BApplication::AppResources();
    // Starts at a value other than 0, so the first failed lookup has to write the size to pass.
    size_t size = 99;
    const struct {
        type_code type;
        int32 id;
        const char* name;
    } rows[] = {
        {kText, 2, "corvane_missing"},
        {B_RAW_TYPE, 1, "corvane_test_note"}, // right id and name, other type
    };
    for (const auto& row : rows) {
        EXPECT_EQ(resources->LoadResource(row.type, row.id, &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(resources->LoadResource(row.type, row.name, &size), nullptr);
        EXPECT_FALSE(resources->HasResource(row.type, row.id));
        EXPECT_FALSE(resources->HasResource(row.type, row.name));
    }
    EXPECT_EQ(resources->LoadResource(kText, static_cast<const char*>(nullptr), &size), nullptr);
    char buffer[4];
    EXPECT_EQ(resources->ReadResource(kText, 2, buffer, 0, sizeof(buffer)), B_ENTRY_NOT_FOUND);
}

TEST_F(ResourcesTest, ReadOnlyAndOnlyOnOurOwnFile) {
    BResources* resources = BApplication::AppResources();
    EXPECT_EQ(resources->AddResource(kText, 5, "x", 1, "new"), B_NOT_ALLOWED);
    EXPECT_EQ(resources->RemoveResource(kText, 1), B_NOT_ALLOWED);
    EXPECT_EQ(resources->WriteResource(kText, 1, "x", 0, 1), B_NOT_ALLOWED);
    EXPECT_EQ(resources->Sync(), B_NOT_ALLOWED);
    // The refused RemoveResource must have left the note in place.
    EXPECT_TRUE(resources->HasResource(kText, 1));

    // /proc/self/exe leads to the running program, the file that holds the compiled note.
    BFile self("/proc/self/exe", B_READ_ONLY);
    BResources own(&self);
    ASSERT_EQ(own.InitCheck(), B_OK);
    EXPECT_TRUE(own.HasResource(kText, "corvane_test_note"));
    // With true as second argument even our own file is refused, just as the writing calls are.
    EXPECT_EQ(own.SetTo(&self, true), B_NOT_ALLOWED);

    const std::string other = MakeFile("document.txt", "text");
    BFile file(other.c_str(), B_READ_ONLY);
    BResources none(&file);
    EXPECT_EQ(none.InitCheck(), B_UNSUPPORTED);
    size_t size = 0;
    // After a failed InitCheck the lookups can still be called and simply find nothing.
    EXPECT_EQ(none.LoadResource(kText, 1, &size), nullptr);
    EXPECT_FALSE(none.HasResource(kText, 1));

    BResources empty;
    EXPECT_EQ(empty.InitCheck(), B_NO_INIT);
    EXPECT_FALSE(empty.HasResource(kText, 1));
    EXPECT_EQ(empty.SetTo(nullptr), B_BAD_VALUE);
}
