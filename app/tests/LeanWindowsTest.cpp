// The further progress windows nothing opens yet: one run of each.

#include "KActionWindow.h"
#include "KCopyFromAction.h"
#include "KCopyToAction.h"
#include "KSingleShootCopy.h"
#include "ProgressFixture.h"

#include <KEncapsuledEntry.h>
#include <ScrollView.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace copy_test;
using namespace progress_test;

namespace {

TEST(SingleShootCopy, AFailedFileAsksOnceAndLeavesNothing) {
    ScratchFolder scratch;
    AlertRecorder alerts([](const auto&) { return "Ignore"; });
    auto gate = std::make_shared<Gate>();
    // Breaks the read partway through the ten bytes, so there can be a partial target to clean up.
    gate->failAt = 4;
    ScriptedVolume* volume = ScriptedVolume::Get();
    volume->makeReader = [gate](entry_ref* ref) -> KDataAccess* {
        return new GatedReader(ref, "0123456789", gate);
    };
    entry_ref source = volume->RefFor(1, "file");
    entry_ref target = RefFor(scratch / "file");
    auto* window = new KSingleShootCopy(); // deletes itself when it quits
    // Taken before Run, because the window may already have deleted itself when the test next
    // needs it.
    const BMessenger messenger(window);
    EXPECT_EQ(window->Run(&source, &target), B_OK);
    ASSERT_TRUE(WaitGone(messenger));
    const auto asked = alerts.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Retry", "Ignore", "Abort"}));
    EXPECT_EQ(ListFolder(scratch.Path()), std::vector<std::string>{});
    // There is no fixture to do this here, and the shared volume would otherwise keep this reader
    // factory for later tests.
    volume->Clear();
}

TEST(ActionWindow, HoldsItsMainViewInAScrollView) {
    auto* window = new KActionWindow();
    // A window's views may be looked up only while its looper is locked.
    ASSERT_TRUE(window->Lock());
    EXPECT_NE(window->FindView("background"), nullptr);
    BView* main = window->FindView("main");
    ASSERT_NE(main, nullptr);
    EXPECT_NE(dynamic_cast<BScrollView*>(main->Parent()), nullptr);
    // Quit is called with the lock held and destroys the window, so there is no Unlock and no
    // pointer to use afterwards.
    window->Quit();
}

TEST(CopyToAction, CopiesTheMessagesEntriesIntoTheFolder) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "to");
    BMessage message(B_SIMPLE_DATA);
    for (const char* name : {"one", "two"}) {
        // Each file holds its own name, so a copy that mixed up the two would show in its content.
        WriteFile(scratch / name, name);
        entry_ref ref = RefFor(scratch / name);
        // This window is given its entries under "corvane:refs", whereas KCopyFromAction below
        // gets them under plain "refs".
        message.AddRef("corvane:refs", &ref);
    }
    entry_ref folder = RefFor(scratch / "to");
    auto* window = new KCopyToAction(&folder, &message);
    const BMessenger messenger(window);
    EXPECT_EQ(window->RunAction(), B_OK);
    // The copy is finished only when the window has gone; listing the folder earlier could find it
    // half filled.
    ASSERT_TRUE(WaitGone(messenger));
    EXPECT_EQ(ListFolder(scratch / "to"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(ReadFile(scratch / "to/two"), "two");
}

TEST(CopyFromAction, CopiesEachEntryIntoTheTarget) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "to");
    BMessage refs(B_SIMPLE_DATA);
    for (const char* name : {"one", "two"}) {
        WriteFile(scratch / name, name);
        entry_ref ref = RefFor(scratch / name);
        refs.AddRef("refs", &ref);
    }
    entry_ref folderRef = RefFor(scratch / "to");
    // Declared in the test's own scope, so the entry handed to the window lives until after
    // WaitGone.
    KEncapsuledEntry folder(&folderRef);
    auto* window = new KCopyFromAction(folder.Entry(), &refs);
    const BMessenger messenger(window);
    EXPECT_EQ(window->RunAction(), B_OK);
    ASSERT_TRUE(WaitGone(messenger));
    // The exact list also shows that nothing besides the two entries, such as the target folder
    // itself, was copied.
    EXPECT_EQ(ListFolder(scratch / "to"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(ReadFile(scratch / "to/one"), "one");
}

} // namespace
