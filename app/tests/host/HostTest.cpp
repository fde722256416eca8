// A host program built on the kits alone that loads the browser library as an
// add-on: both must share one copy of every kit, so the browser sees the
// host's application object.
#include <Application.h>
#include <image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

bool holds(const void* start, int32 size, const void* address) {
    const auto begin = reinterpret_cast<uintptr_t>(start);
    const auto at = reinterpret_cast<uintptr_t>(address);
    return at >= begin && at - begin < static_cast<uintptr_t>(size);
}

// The path of the loaded object whose text or data holds address.
std::string image_holding(const void* address) {
    int32 cookie = 0;
    image_info info;
    while (get_next_image_info(0, &cookie, &info) == B_OK) {
        if (holds(info.text, info.text_size, address) || holds(info.data, info.data_size, address))
            return info.name;
    }
    return "";
}

// Loads the browser library for one scope.
struct BrowserImage {
    BrowserImage() : id(load_add_on(CORVANE_BROWSER_PATH)) {}
    ~BrowserImage() {
        if (id >= 0)
            unload_add_on(id);
    }
    image_id id;
};

} // namespace

TEST(HostTest, TheBrowserSharesTheHostsKits) {
    BApplication app("application/x-vnd.corvane-host-test");
    BrowserImage browser;
    ASSERT_GE(browser.id, 0);

    void* entry = nullptr;
    ASSERT_EQ(get_image_symbol(browser.id, "corvane_main", B_SYMBOL_TYPE_TEXT, &entry), B_OK);
    // The lookup starts in the browser library itself: with a copy of the
    // kits of its own, it would answer with the browser's application pointer.
    void* browserApp = nullptr;
    ASSERT_EQ(get_image_symbol(browser.id, "be_app", B_SYMBOL_TYPE_DATA, &browserApp), B_OK);
    const std::string kits = image_holding(reinterpret_cast<const void*>(&load_add_on));
    ASSERT_FALSE(kits.empty());
    EXPECT_NE(kits, CORVANE_BROWSER_PATH);
    EXPECT_EQ(image_holding(browserApp), kits);
}
