// Helpers for the browser window tests: a fixture folder on disk, a real
// browser window shown on it (headless display), round trips through the
// window's queue, and the rows its list pane shows.
#pragma once

#include <Entry.h>
#include <Point.h>
#include <Rect.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class BMessage;
class KOutlineEntryListView;
class MyWindow;

namespace browser_test {

constexpr bigtime_t kTimeout = 10000000;

// A folder under the test's TMPDIR, removed with the object.
class FixtureFolder {
public:
    FixtureFolder();
    ~FixtureFolder();

    const std::string& Path() const { return fPath; }
    std::string PathOf(const std::string& relative) const;
    // A file of `size` bytes, or a folder when the name ends with '/'.
    void Make(const std::string& relative, size_t size = 0);
    entry_ref Ref(const std::string& relative = "") const;

private:
    std::string fPath;
};

// A browser window shown for one test and quit when it ends.
class ShownBrowser {
public:
    // folder NULL: a window without a folder.
    explicit ShownBrowser(const char* folder);
    ~ShownBrowser();

    MyWindow* Get() const { return fWindow; }
    MyWindow* operator->() const { return fWindow; }
    // Everything posted so far has been handled and drawn.
    void Sync();
    void Locked(const std::function<void()>& work);
    void Post(BMessage* message);
    // The list pane of the shown pane ("dir_list"), or NULL; window locked.
    KOutlineEntryListView* List() const;
    // Top-level (level 0) row names in their order, or all visible rows
    // with two spaces per outline level.
    std::vector<std::string> Rows(bool visibleWithLevels = false);
    // Waits until Rows() equals expected; false on timeout.
    bool WaitRows(const std::vector<std::string>& expected, bool visibleWithLevels = false);
    // Waits until the predicate holds under the window's lock.
    bool WaitFor(const std::function<bool()>& condition);
    // A point of a view (its own coordinates) on the screen.
    BPoint OnScreen(const char* viewName, BPoint where);
    // The frame on the screen of the visible row of that name; invalid when
    // there is none.
    BRect RowOnScreen(const char* name);

private:
    MyWindow* fWindow; // owned until quit
};

// A test over a sample folder (Alpha.txt, beta.txt, gamma.txt and sub/ with
// inner.txt), starting from the default settings: the last window of a test
// leaves its frame and pane in them.
class SampleFolderTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The sample folder's rows, sorted by name.
    static const std::vector<std::string> kSorted;

    FixtureFolder fFolder;
};

// Posts a K_OPEN of that entry of the folder to the window.
void PostOpen(ShownBrowser& window, const FixtureFolder& folder, const std::string& relative);

} // namespace browser_test
