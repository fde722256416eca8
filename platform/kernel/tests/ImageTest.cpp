// Add-on images: loading, symbols, the image walk, and the errors.

#include <image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef TEST_ADD_ON_PATH
#error "TEST_ADD_ON_PATH must name the test add-on"
#endif

namespace {

// With a null buffer realpath returns a malloc'ed string, so it has to be freed here; free accepts
// null when the lookup failed. In that case the path is answered unchanged.
std::string real_path(const char* path) {
    char* resolved = realpath(path, nullptr);
    std::string result = resolved != nullptr ? resolved : path;
    std::free(resolved);
    return result;
}

} // namespace

TEST(ImageTest, LoadFindSymbolsAndUnload) {
    const image_id image = load_add_on(TEST_ADD_ON_PATH);
    ASSERT_GT(image, 0);

    void* function = nullptr;
    ASSERT_EQ(get_image_symbol(image, "test_add_on_value", B_SYMBOL_TYPE_TEXT, &function), B_OK);
    // The test add-on has to export these two names, with a function that returns 42 and an int32
    // that holds 7. The location is handed out as void*, so the test casts it to the matching type
    // itself.
    EXPECT_EQ(reinterpret_cast<int32 (*)()>(function)(), 42);
    void* data = nullptr;
    ASSERT_EQ(get_image_symbol(image, "test_add_on_data", B_SYMBOL_TYPE_DATA, &data), B_OK);
    EXPECT_EQ(*static_cast<int32*>(data), 7);
    EXPECT_EQ(get_image_symbol(image, "no_such_symbol", B_SYMBOL_TYPE_ANY, &data),
              B_MISSING_SYMBOL);
    EXPECT_EQ(get_image_symbol(image, nullptr, B_SYMBOL_TYPE_ANY, &data), B_BAD_VALUE);

    image_info info;
    ASSERT_EQ(get_image_info(image, &info), B_OK);
    EXPECT_EQ(info.id, image);
    EXPECT_EQ(info.type, B_ADD_ON_IMAGE);
    // Both sides are resolved first, because one file can be spelled by several paths, for example
    // through a symbolic link.
    EXPECT_EQ(real_path(info.name), real_path(TEST_ADD_ON_PATH));
    EXPECT_NE(info.text, nullptr);
    EXPECT_GT(info.text_size, 0);

    // The walk sees the program first and the add-on somewhere after it.
    int32 cookie = 0;
    bool sawAddOn = false;
    // Stays true only if the walk yields no image at all, which the check after the loop catches.
    bool first = true;
    while (get_next_image_info(0, &cookie, &info) == B_OK) {
        if (first) {
            EXPECT_EQ(info.type, B_APP_IMAGE);
        }
        first = false;
        if (info.id == image) {
            sawAddOn = true;
            EXPECT_EQ(info.type, B_ADD_ON_IMAGE);
        }
    }
    EXPECT_FALSE(first);
    EXPECT_TRUE(sawAddOn);

    EXPECT_EQ(unload_add_on(image), B_OK);
    // The id is stale from here on: a second unload and a symbol lookup both have to refuse it.
    EXPECT_EQ(unload_add_on(image), B_BAD_IMAGE_ID);
    EXPECT_EQ(get_image_symbol(image, "test_add_on_value", B_SYMBOL_TYPE_ANY, &data),
              B_BAD_IMAGE_ID);
}

TEST(ImageTest, FilesThatAreNoAddOns) {
    const std::string folder = ::testing::TempDir();
    // A file that exists but holds plain text, so the loader's refusal of its contents can be told
    // from a missing file.
    const std::string text = folder + "/not-an-add-on.so";
    FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("just some text\n", file);
    std::fclose(file);

    // Pairs a path with the error load_add_on answers in place of an image id.
    struct Row {
        std::string path;
        status_t expected;
    };
    const Row rows[] = {
        {folder + "/missing-add-on.so", B_ENTRY_NOT_FOUND},
        {text, B_NOT_AN_EXECUTABLE},
        {folder, B_NOT_AN_EXECUTABLE},
        // A bare name is never looked up on the library path.
        {"libc.so.6", B_ENTRY_NOT_FOUND},
        {"", B_BAD_VALUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(load_add_on(row.path.c_str()), row.expected);
    }
    EXPECT_EQ(load_add_on(nullptr), B_BAD_VALUE);
    image_info info;
    EXPECT_EQ(get_image_info(-5, &info), B_BAD_IMAGE_ID);
    // A walk starts at 0, so a negative cookie is a bad argument and not merely the end of the
    // walk.
    int32 cookie = -1;
    EXPECT_EQ(get_next_image_info(0, &cookie, &info), B_BAD_VALUE);
}
