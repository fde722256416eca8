// The Add-Ons menu over add-ons installed in the sandbox's user add-ons
// folder, and the feeder that runs one: a probe add-on records what it got.
#include "InvokeTrackerAddOn.h"
#include "TrackerAddOnMenu.h"

#include <Entry.h>
#include <Errors.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KPooler.h"

namespace fs = std::filesystem;

namespace {

// Drives the add-on menu and the feeder against real files, with no window involved. The fixture
// wipes the add-on folder and the probe's record before each test, and tests then copy in probe
// objects under chosen names. Menu tests flatten the built items into plain values and compare
// them in order. Feeder tests call Main in the test's own thread, or hand the feeder to a pool,
// then read back what the probe wrote to the record file.
constexpr uint32 kTemplateWhat = 'kITA';

class TrackerAddOnTest : public ::testing::Test {
protected:
    // Removes the folder without making it again, so a test that installs nothing sees no user
    // add-on folder at all. CORVANE_TEST_SANDBOX must be set, as its value goes straight into a
    // std::string.
    void SetUp() override {
        BPath path;
        ASSERT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &path), B_OK);
        fFolder = std::string(path.Path()) + "/Tracker";
        fs::remove_all(fFolder);
        fRecord = std::string(std::getenv("CORVANE_TEST_SANDBOX")) + "/probe-record";
        fs::remove(fRecord);
        setenv("CORVANE_PROBE_RECORD", fRecord.c_str(), 1);
    }

    void TearDown() override { fs::remove_all(fFolder); }

    // The probe installed under that name; answers its path.
    std::string Install(const std::string& name, const char* from = CORVANE_PROBE_ADDON) {
        // SetUp left no folder, so the first install makes it; later calls find it there and
        // change nothing.
        fs::create_directories(fFolder);
        const std::string path = fFolder + "/" + name;
        fs::copy_file(from, path, fs::copy_options::overwrite_existing);
        return path;
    }

    static entry_ref Ref(const std::string& path) {
        entry_ref ref;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
        return ref;
    }

    // The record's lines; empty when the probe never ran.
    std::vector<std::string> Record() const {
        std::vector<std::string> lines;
        // A missing file leaves the stream failed, so the loop ends at once and the result is
        // empty.
        std::ifstream in(fRecord);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Runs the add-on at path in this thread over the sandbox's home and two
    // of its entries; answers Main's status, *reserved what the feeder passes.
    int32 RunDirectly(const std::string& path, std::string* reserved = nullptr) {
        const std::string home = std::getenv("HOME");
        fs::create_directories(home + "/one");
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // its ref is taken. The space in the name shows that a path arrives whole.
        std::ofstream(home + "/two words.txt") << "x";
        entry_ref addOn = Ref(path);
        entry_ref folder = Ref(home);
        BMessage refs(B_REFS_RECEIVED);
        for (const char* name : {"/one", "/two words.txt"}) {
            entry_ref ref = Ref(home + name);
            refs.AddRef("refs", &ref);
        }
        KInvokeTrackerAddOn feeder(nullptr, &addOn, &folder, &refs, 10);
        if (reserved != nullptr) {
            // Taken while the feeder still exists, since it is a local of this function; callers
            // compare only the text. A 64-bit address such as 0x7fff12345678 fits easily in 32
            // bytes.
            char pointer[32];
            std::snprintf(pointer, sizeof(pointer), "%p", static_cast<void*>(&feeder));
            *reserved = pointer;
        }
        const int32 result = feeder.Main();
        // Holds for failed runs too: the object without an entry point also comes through here.
        EXPECT_EQ(feeder.State(), KFeeder::K_FEEDER_FINISHED);
        return result;
    }

    std::string fFolder;
    std::string fRecord;
};

// One menu item as plain values, so a whole menu can be compared and printed as a vector.
struct Shown {
    std::string label;
    char shortcut;
    uint32 modifiers;
    std::string file;
};

bool operator==(const Shown& a, const Shown& b) {
    return a.label == b.label && a.shortcut == b.shortcut && a.modifiers == b.modifiers &&
           a.file == b.file;
}

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    // A zero shortcut prints as a space, to keep a NUL byte out of the failure text.
    return out << "{" << shown.label << ", '" << (shown.shortcut != 0 ? shown.shortcut : ' ')
               << "' " << shown.modifiers << ", " << shown.file << "}";
}

TEST_F(TrackerAddOnTest, MenuListsAddOnsSortedWithTheirShortcuts) {
    // Lies outside the add-on folder under another name, so the link's result shows whose name
    // counts: Link-L is listed as "Linked Tool", without the shortcut L.
    const std::string elsewhere = std::string(std::getenv("HOME")) + "/Linked Tool";
    fs::copy_file(CORVANE_PROBE_ADDON, elsewhere, fs::copy_options::overwrite_existing);
    Install("Zeta-Z");
    Install("alpha");
    Install("Beta-b");
    Install("x");
    Install("-T");
    Install("Gamma-\xc3\xa9");
    fs::create_symlink(elsewhere, fFolder + "/Link-L");
    fs::create_symlink(fFolder + "/gone", fFolder + "/Dangling");

    KTrackerAddOnMenu menu("Add-Ons", new BMessage(kTemplateWhat));
    std::vector<Shown> shown;
    for (int32 i = 0; i < menu.CountItems(); i++) {
        BMenuItem* item = menu.ItemAt(i);
        uint32 modifiers = 0;
        const char shortcut = item->Shortcut(&modifiers);
        entry_ref ref;
        EXPECT_EQ(item->Message()->what, kTemplateWhat);
        EXPECT_EQ(item->Message()->FindRef("refs", &ref), B_OK);
        shown.push_back({item->Label(), shortcut, modifiers, fs::path(BPath(&ref).Path())});
    }
    // Beta-b splits into "Beta" and 'b', with the letter's case kept. "-T" stays whole, as cutting
    // the suffix would leave no label. In Gamma-é the last character takes two bytes in UTF-8, and
    // the name is kept whole. Order ignores case: alpha comes before Beta.
    const uint32 commandOption = B_COMMAND_KEY | B_OPTION_KEY;
    const std::vector<Shown> expected = {
        {"-T", 0, 0, fFolder + "/-T"},
        {"alpha", 0, 0, fFolder + "/alpha"},
        {"Beta", 'b', commandOption, fFolder + "/Beta-b"},
        // A dangling link is listed as itself; loading it fails later.
        {"Dangling", 0, 0, fFolder + "/Dangling"},
        {"Gamma-\xc3\xa9", 0, 0, fFolder + "/Gamma-\xc3\xa9"},
        // A link stands for the file it names.
        {"Linked Tool", 0, 0, elsewhere},
        {"x", 0, 0, fFolder + "/x"},
        {"Zeta", 'Z', commandOption, fFolder + "/Zeta-Z"},
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(TrackerAddOnTest, MissingAddOnFoldersLeaveTheMenuEmpty) {
    KTrackerAddOnMenu menu("Add-Ons", nullptr);
    EXPECT_EQ(menu.CountItems(), 0);
}

TEST_F(TrackerAddOnTest, AddOnGetsTheFolderTheSelectionAndTheInvoker) {
    std::string reserved;
    EXPECT_EQ(RunDirectly(Install("Probe"), &reserved), B_OK);
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(Record(),
              (std::vector<std::string>{"folder " + home, "ref " + home + "/one",
                                        "ref " + home + "/two words.txt", "reserved " + reserved}));
}

// Threads an add-on started may still run its code after process_refs
// returns: the image is never unmapped.
TEST_F(TrackerAddOnTest, TheAddOnStaysLoadedAfterItReturns) {
    const std::string path = Install("Resident");
    ASSERT_EQ(RunDirectly(path), B_OK);
    bool loaded = false;
    // The cookie carries the position between calls, starting at 0; team 0 means the calling team.
    // The search ends at the first match or when no image is left.
    int32 cookie = 0;
    image_info info;
    while (!loaded && get_next_image_info(0, &cookie, &info) == B_OK)
        loaded = fs::path(info.name) == fs::path(path);
    EXPECT_TRUE(loaded);
}

TEST_F(TrackerAddOnTest, WhatCannotRunCallsNothing) {
    const std::string junk = fFolder + "/junk";
    // Must come before the write below, as an output stream doesn't create missing folders.
    fs::create_directories(fFolder);
    std::ofstream(junk) << "#!/bin/sh\necho not an add-on\n";
    fs::create_directories(fFolder + "/folder");
    const std::string removed = Install("Removed");
    fs::remove(removed);
    // A link to itself, so following it never reaches a file.
    fs::create_symlink(fFolder + "/loop", fFolder + "/loop");

    const struct {
        const char* name;
        std::string path;
        int32 expected;
    } rows[] = {
        {"not an object", junk, B_BAD_IMAGE_ID},
        {"a folder", fFolder + "/folder", B_BAD_IMAGE_ID},
        {"removed after listing", removed, B_BAD_IMAGE_ID},
        {"link cycle", fFolder + "/loop", B_BAD_IMAGE_ID},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        entry_ref addOn;
        // The status is left unchecked, unlike in Ref: these paths are bad on purpose, and each
        // row is judged by what Main returns.
        get_ref_for_path(row.path.c_str(), &addOn);
        KInvokeTrackerAddOn feeder(nullptr, &addOn, &addOn, nullptr, 10);
        EXPECT_EQ(feeder.Main(), row.expected);
        EXPECT_TRUE(Record().empty());
    }
    // An object that loads but has no entry point: loaded, never called.
    const int32 noEntry = RunDirectly(Install("NoEntry", CORVANE_NO_ENTRY_ADDON));
    // The exact error is left open. It only has to differ from success and from B_BAD_IMAGE_ID,
    // the result of the rows that fail to load.
    EXPECT_NE(noEntry, B_OK);
    EXPECT_NE(noEntry, B_BAD_IMAGE_ID);
    EXPECT_TRUE(Record().empty());
}

TEST_F(TrackerAddOnTest, PoolRunsTheAddOnInAThreadOfItsOwn) {
    const std::string path = Install("Probe");
    entry_ref addOn = Ref(path);
    entry_ref folder = Ref(fFolder);
    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &addOn);
    KPooler pool;
    ASSERT_EQ(pool.AddFeeder(new KInvokeTrackerAddOn(nullptr, &addOn, &folder, &refs, 10)), B_OK);
    // Stopping waits for the add-on's end.
    EXPECT_EQ(pool.StopAll(nullptr, 10000000), 0);
    // Read only after StopAll, because the record is written from another thread.
    const std::vector<std::string> record = Record();
    // One folder line, one ref and the reserved line. ASSERT ends the test before a shorter record
    // is indexed; the third line's pointer isn't compared, as the test keeps no address of the
    // feeder.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0], "folder " + fFolder);
    EXPECT_EQ(record[1], "ref " + path);
}

} // namespace
