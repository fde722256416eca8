// BFilePanel: the replies of open and save panels (files and folders),
// the panel directory and navigation, the save text, the title, cancel and
// hiding when done.
#include "ViewFixture.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FilePanel.h>
#include <ListView.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Path.h>
#include <StringItem.h>
#include <TextControl.h>
#include <Window.h>
#include <private/interface/AlertTesting.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace headless = BPrivate::headless;

namespace {

constexpr uint32 kCustom = 'cust';

// Keeps the replies the panel sends.
class ReplyLooper : public BLooper {
public:
    ReplyLooper() : BLooper("panel replies") {}
    void MessageReceived(BMessage* message) override {
        // Stores a copy of each message, whatever its code, under a separate mutex because the
        // test thread reads the list while the looper's thread adds to it. Nothing is passed on to
        // BLooper.
        std::lock_guard<std::mutex> guard(fLock);
        fReplies.push_back(*message);
    }
    // Waits up to 5 s for the n-th reply (1-based).
    bool WaitFor(size_t count) {
        // Counts replies since the looper was made, not since the call, so a test that already has
        // some must ask for its earlier count plus one.
        const bigtime_t deadline = system_time() + 5000000;
        while (system_time() < deadline) {
            {
                // The inner block frees the mutex before the pause; held through snooze, it would
                // keep replies from being stored.
                std::lock_guard<std::mutex> guard(fLock);
                if (fReplies.size() >= count)
                    return true;
            }
            snooze(2000);
        }
        return false;
    }
    BMessage Last() {
        // Gives a copy, or an empty message when nothing has come, so call WaitFor first to tell
        // the two apart.
        std::lock_guard<std::mutex> guard(fLock);
        return fReplies.empty() ? BMessage() : fReplies.back();
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(fLock);
        return fReplies.size();
    }

private:
    std::mutex fLock;
    std::vector<BMessage> fReplies;
};

std::string PathOf(const entry_ref& ref) {
    BPath path;
    BEntry entry(&ref);
    if (entry.GetPath(&path) != B_OK)
        return "";
    return path.Path();
}

// A folder with two files and a subfolder, a reply looper, and helpers to
// drive a panel's window.
class FilePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock value in the name keeps tests from sharing a folder.
        root = ::testing::TempDir() + "panel-" + std::to_string(system_time());
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
        // b.txt is made before a.txt, so creation order differs from the sorted order the list
        // must show.
        for (const char* name : {"b.txt", "a.txt", ".hidden"}) {
            BFile file((root + "/" + name).c_str(), B_CREATE_FILE | B_WRITE_ONLY);
            ASSERT_EQ(file.InitCheck(), B_OK);
        }
        ASSERT_EQ(get_ref_for_path(root.c_str(), &rootRef), B_OK);
        replies = new ReplyLooper;
        replies->Run();
        messenger = BMessenger(replies);
    }
    void TearDown() override {
        // The panel goes before the looper it sends to. Quit needs the lock and deletes the
        // looper, so replies is dead afterwards.
        panel.reset();
        replies->Lock();
        replies->Quit();
    }
    void Make(file_panel_mode mode, uint32 flavors, BMessage* message = NULL) {
        // The true allows several files to be selected. Without a message the panel uses
        // B_REFS_RECEIVED or B_SAVE_REQUESTED as its reply code. On a second call the new panel is
        // built before the old one is destroyed, since the assignment comes last.
        panel = std::make_unique<BFilePanel>(mode, &messenger, &rootRef, flavors, true, message);
    }
    // Reads the labels under the window's lock, as the panel's thread may change the list. Folders
    // carry a trailing slash, such as "sub/". A missing list gives the same result as an empty
    // one.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        BWindow* window = panel->Window();
        window->Lock();
        BListView* list = dynamic_cast<BListView*>(window->FindView("list"));
        for (int32 i = 0; list != NULL && i < list->CountItems(); i++)
            out.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
        window->Unlock();
        return out;
    }
    void SelectRow(const std::string& text) {
        BWindow* window = panel->Window();
        window->Lock();
        BListView* list = dynamic_cast<BListView*>(window->FindView("list"));
        ASSERT_NE(list, nullptr);
        for (int32 i = 0; i < list->CountItems(); i++) {
            // The true extends the selection rather than replacing it, so two calls select two
            // rows. A text that matches no row changes nothing.
            if (text == static_cast<BStringItem*>(list->ItemAt(i))->Text())
                list->Select(i, true);
        }
        window->Unlock();
    }
    void InvokeRow(const std::string& text) {
        SelectRow(text);
        BWindow* window = panel->Window();
        window->Lock();
        dynamic_cast<BListView*>(window->FindView("list"))->Invoke();
        window->Unlock();
    }
    // Clicks a button of the shown panel as a user would.
    void ClickButton(const char* name) {
        BWindow* window = panel->Window();
        window->Lock();
        BView* button = window->FindView(name);
        BRect bounds = button->Bounds();
        // The point is taken under the lock, which is then released: the window's thread needs it
        // to draw and to handle the click.
        BPoint where = button->ConvertToScreen(
            BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2));
        window->Unlock();
        ASSERT_EQ(headless::WaitForIdle(), B_OK);
        headless::Click(where);
        // Lets the panel act on the click. Replies land on another thread, so tests still use
        // WaitFor for them.
        ASSERT_EQ(headless::WaitForIdle(), B_OK);
    }
    entry_ref Panel() {
        entry_ref ref;
        panel->GetPanelDirectory(&ref);
        return ref;
    }

    std::string root;
    entry_ref rootRef;
    ReplyLooper* replies = NULL; // quit in TearDown
    BMessenger messenger;
    std::unique_ptr<BFilePanel> panel;
};

} // namespace

TEST_F(FilePanelTest, ListsFoldersFirstAndLeavesOutHiddenEntries) {
    Make(B_OPEN_PANEL, B_FILE_NODE);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"sub/", "a.txt", "b.txt"}));
    EXPECT_EQ(PathOf(Panel()), PathOf(rootRef));
    EXPECT_EQ(panel->PanelMode(), B_OPEN_PANEL);
}

TEST_F(FilePanelTest, OpenPanelSendsRefsOfTheSelectedFiles) {
    Make(B_OPEN_PANEL, B_FILE_NODE);
    panel->Show();
    EXPECT_TRUE(panel->IsShowing());
    SelectRow("a.txt");
    SelectRow("b.txt");
    ClickButton("default button");
    ASSERT_TRUE(replies->WaitFor(1));
    BMessage reply = replies->Last();
    EXPECT_EQ(reply.what, B_REFS_RECEIVED);
    entry_ref first, second, none;
    ASSERT_EQ(reply.FindRef("refs", 0, &first), B_OK);
    ASSERT_EQ(reply.FindRef("refs", 1, &second), B_OK);
    // A third ref must be missing, which shows that just the two selected files were sent.
    EXPECT_NE(reply.FindRef("refs", 2, &none), B_OK);
    EXPECT_EQ(PathOf(first), root + "/a.txt");
    EXPECT_EQ(PathOf(second), root + "/b.txt");
    // Hidden when done.
    EXPECT_FALSE(panel->IsShowing());
    panel->Rewind();
}

TEST_F(FilePanelTest, InvokingAFolderOpensItAndParentGoesBack) {
    Make(B_OPEN_PANEL, B_FILE_NODE);
    panel->Show();
    // Opening a folder is navigation, not an answer: sub lists nothing, the parent button leads
    // back to root, and the reply count is still 0.
    InvokeRow("sub/");
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(PathOf(Panel()), root + "/sub");
    EXPECT_TRUE(Rows().empty());
    ClickButton("parent button");
    EXPECT_EQ(PathOf(Panel()), root);
    EXPECT_EQ(replies->Count(), 0u);
}

TEST_F(FilePanelTest, FolderPanelSendsTheShownFolderWhenNothingIsSelected) {
    Make(B_OPEN_PANEL, B_DIRECTORY_NODE, new BMessage(kCustom));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"sub/"}));
    panel->Window()->Lock();
    panel->Window()->SetTitle("Make a .thumbnails directory in…");
    EXPECT_STREQ(panel->Window()->Title(), "Make a .thumbnails directory in…");
    panel->Window()->Unlock();
    panel->Show();
    // Nothing is selected, so the panel's current folder is the answer, sent in the given message
    // with its kCustom code kept.
    ClickButton("default button");
    ASSERT_TRUE(replies->WaitFor(1));
    BMessage reply = replies->Last();
    EXPECT_EQ(reply.what, kCustom);
    entry_ref ref;
    ASSERT_EQ(reply.FindRef("refs", &ref), B_OK);
    EXPECT_EQ(PathOf(ref), root);
}

TEST_F(FilePanelTest, FolderPanelSendsTheSelectedFolder) {
    Make(B_OPEN_PANEL, B_DIRECTORY_NODE);
    panel->Show();
    SelectRow("sub/");
    ClickButton("default button");
    ASSERT_TRUE(replies->WaitFor(1));
    entry_ref ref;
    ASSERT_EQ(replies->Last().FindRef("refs", &ref), B_OK);
    EXPECT_EQ(PathOf(ref), root + "/sub");
}

TEST_F(FilePanelTest, SavePanelSendsDirectoryAndName) {
    Make(B_SAVE_PANEL, B_FILE_NODE, new BMessage(kCustom));
    // sub is empty, so the name clashes with nothing and no alert holds up the reply.
    panel->SetPanelDirectory((root + "/sub").c_str());
    panel->SetSaveText("panel_thumbnail.jpg");
    panel->Show();
    ClickButton("default button");
    ASSERT_TRUE(replies->WaitFor(1));
    BMessage reply = replies->Last();
    EXPECT_EQ(reply.what, kCustom);
    entry_ref directory;
    ASSERT_EQ(reply.FindRef("directory", &directory), B_OK);
    EXPECT_EQ(PathOf(directory), root + "/sub");
    const char* name = NULL;
    ASSERT_EQ(reply.FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "panel_thumbnail.jpg");
}

TEST_F(FilePanelTest, SavePanelDefaultsToSaveRequestedAndTakesASelectedFilesName) {
    // b.txt exists: the panel asks, and the answer is "Replace".
    BPrivate::ScopedAlertAnswerer answerer([](const BPrivate::AlertQuestion&) { return 1; });
    Make(B_SAVE_PANEL, B_FILE_NODE);
    panel->Show();
    // Selecting a file puts its name into the save text, so no SetSaveText is needed.
    SelectRow("b.txt");
    ClickButton("default button");
    ASSERT_TRUE(replies->WaitFor(1));
    BMessage reply = replies->Last();
    EXPECT_EQ(reply.what, B_SAVE_REQUESTED);
    const char* name = NULL;
    ASSERT_EQ(reply.FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "b.txt");
}

TEST_F(FilePanelTest, SaveWithoutANameSendsNothing) {
    Make(B_SAVE_PANEL, B_FILE_NODE);
    panel->Show();
    ClickButton("default button");
    // Absence cannot be waited for, so a late reply gets 50 ms to show up.
    snooze(50000);
    EXPECT_EQ(replies->Count(), 0u);
    EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanelTest, CancelSendsCancelAndHides) {
    Make(B_OPEN_PANEL, B_FILE_NODE, new BMessage(kCustom));
    panel->Show();
    ClickButton("cancel button");
    ASSERT_TRUE(replies->WaitFor(1));
    BMessage reply = replies->Last();
    // The reply's code becomes B_CANCEL and that of the given message moves to "old_what". It is
    // kept as an int32, hence the cast before comparing with kCustom.
    EXPECT_EQ(reply.what, B_CANCEL);
    int32 oldWhat = 0;
    EXPECT_EQ(reply.FindInt32("old_what", &oldWhat), B_OK);
    EXPECT_EQ(static_cast<uint32>(oldWhat), kCustom);
    EXPECT_FALSE(panel->IsShowing());
    // Shown again later, it still answers.
    panel->Show();
    EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanelTest, BadPanelDirectoryKeepsTheCurrentOne) {
    Make(B_OPEN_PANEL, B_FILE_NODE);
    // A file, a missing path and a null path are tried in turn; the panel must still be in root
    // after each.
    panel->SetPanelDirectory((root + "/a.txt").c_str());
    EXPECT_EQ(PathOf(Panel()), root);
    panel->SetPanelDirectory((root + "/missing").c_str());
    EXPECT_EQ(PathOf(Panel()), root);
    // The cast picks the path overload, as a bare NULL would fit several pointer types.
    panel->SetPanelDirectory(static_cast<const char*>(NULL));
    EXPECT_EQ(PathOf(Panel()), root);
}

TEST_F(FilePanelTest, SavingOverAnExistingFileAsksFirst) {
    // Answer 0 cancels and must leave the panel open; answer 1 replaces and must send the reply.
    for (int32 answer : {0, 1}) {
        std::string asked;
        BPrivate::ScopedAlertAnswerer answerer([&](const BPrivate::AlertQuestion& question) {
            asked = question.text;
            return answer;
        });
        Make(B_SAVE_PANEL, B_FILE_NODE);
        panel->SetSaveText("a.txt");
        panel->Show();
        // The looper outlives both rounds, so the wait is for one reply more than this count. The
        // cancelled round adds none, so the second starts at 0 and waits for 1.
        const size_t before = replies->Count();
        ClickButton("default button");
        EXPECT_NE(asked.find("a.txt"), std::string::npos);
        if (answer == 1) {
            ASSERT_TRUE(replies->WaitFor(before + 1));
            const BMessage reply = replies->Last();
            const char* name = NULL;
            EXPECT_EQ(reply.FindString("name", &name), B_OK);
            EXPECT_STREQ(name, "a.txt");
        } else {
            snooze(50000);
            EXPECT_EQ(replies->Count(), before) << "cancelled, nothing is sent";
            EXPECT_TRUE(panel->IsShowing());
        }
    }
}
