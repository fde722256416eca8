// Helpers for the outline entry list tests: a real folder tree under
// $TMPDIR, a shown headless window holding one list, and round trips that
// wait for the background listings to land.
#pragma once

#include <EntryRef.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

#include "OutlineEntryListView.h"

class BWindow;

namespace outline_test {

// A fresh folder under the test's TMPDIR.
class Scratch {
public:
    explicit Scratch(const std::string& name);
    ~Scratch();
    const std::string& Path() const { return fPath; }
    std::string Sub(const std::string& relative) const { return fPath + "/" + relative; }
    // Relative paths; a trailing '/' makes a folder.
    void Make(const std::vector<std::string>& entries) const;
    entry_ref Ref(const std::string& relative = "") const;
    node_ref Node(const std::string& relative = "") const;

private:
    std::string fPath;
};

// A window with one KOutlineEntryListView filling it; quit at the end.
class ListWindow {
public:
    explicit ListWindow(uint32 listFlags = K_LIST_OUTLINE, icon_size size = B_MINI_ICON);
    ~ListWindow();
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;

    KOutlineEntryListView* List() const { return fList; }
    BWindow* Window() const { return fWindow; }
    void Locked(const std::function<void()>& work) const;
    // Everything posted so far handled and drawn.
    void Sync() const;
    // Waits until no listing runs and no rows are pending; false on timeout.
    bool Settle(bigtime_t timeout = 10000000) const;
    // Expands row and lists it, as its latch does, then settles.
    bool ExpandAndList(KDirectoryEntryItem* row) const;
    // Shows folder and waits for its listing.
    status_t Open(const std::string& path, bool force = false) const;
    // The full list as "name" per row, a '.' in front per outline level,
    // placeholders left out.
    std::vector<std::string> Rows() const;
    int32 IndexOfName(const std::string& name) const;
    KDirectoryEntryItem* RowNamed(const std::string& name) const;

private:
    BWindow* fWindow;             // owned until Quit
    KOutlineEntryListView* fList; // owned by the window
};

// Polls until done answers true; false after timeout.
bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout = 10000000);

} // namespace outline_test
