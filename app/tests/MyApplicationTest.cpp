// The application object run for real: launch variants, references sent as
// K_OPEN or B_REFS_RECEIVED, the open command, and the answers to the drags
// the panes start.

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <private/interface/AlertTesting.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "BrowserCommands.h"
#include "MyApplication.h"
#include "MyApplicationFixture.h"
#include "RecordingStarters.h"

using app_test::RunApplication;
using app_test::Scratch;
using app_test::TestApplication;

namespace {

// One command line and the windows it must open. The short forms are expanded inside the test,
// because the scratch folder does not exist yet when the table is built.
struct LaunchCase {
    const char* what;
    std::vector<std::string> arguments; // "@x" is the scratch path of x
    std::vector<std::string> folders;   // "~" is the home folder
};

class LaunchTest : public ::testing::TestWithParam<LaunchCase> {};

// Makes two folders and a file, runs the application with the expanded arguments and compares the
// opened folders, in order. "@missing" is never created, so that row passes a path that does not
// exist.
TEST_P(LaunchTest, OpensTheExpectedWindows) {
    Scratch scratch;
    scratch.Make("docs", true);
    scratch.Make("pics", true);
    scratch.Make("note.txt", false);
    // Used for arguments and expected folders alike: "@docs" becomes the scratch path followed by
    // "/docs", "~" becomes the home folder, and anything else, such as "-server", passes
    // unchanged.
    auto expand = [&](const std::string& value) {
        if (value == "~")
            return app_test::HomePath();
        if (!value.empty() && value[0] == '@')
            return scratch.Path() + "/" + value.substr(1);
        return value;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(expand(argument));
    std::vector<std::string> expected;
    for (const std::string& folder : GetParam().folders)
        expected.push_back(expand(folder));

    TestApplication app;
    RunApplication(app, arguments);
    EXPECT_EQ(app.folders, expected);
    // The server state must follow the switch alone: it is expected even when a folder is given as
    // well and a window opens for it.
    EXPECT_EQ(app.IsServer(),
              std::find(arguments.begin(), arguments.end(), "-server") != arguments.end());
}

// Without "-server", a command line that yields no folder falls back to the home folder, as the
// rows with a plain file or a missing path show. With the switch and no folder, nothing opens.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, LaunchTest,
    ::testing::Values(LaunchCase{"no argument", {}, {"~"}}, LaunchCase{"server", {"-server"}, {}},
                      LaunchCase{"a folder", {"@docs"}, {"@docs"}},
                      LaunchCase{"two folders in order", {"@pics", "@docs"}, {"@pics", "@docs"}},
                      LaunchCase{"a plain file", {"@note.txt"}, {"~"}},
                      LaunchCase{"a missing path", {"@missing"}, {"~"}},
                      LaunchCase{"unknown switch", {"-zap", "@docs"}, {"@docs"}},
                      LaunchCase{"server with a folder", {"-server", "@docs"}, {"@docs"}},
                      // FTP sessions are not available: nothing opens for them.
                      LaunchCase{"ftp", {"-ftp"}, {"~"}}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) {
        // Turns the description into a valid test name: "server with a folder" becomes
        // "server_with_a_folder". Two descriptions that differ only in punctuation would collide.
        std::string name;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (const char* c = info.param.what; *c != '\0'; c++)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Adds the refs in the order of the names, which the test below relies on when it checks the order
// of the windows.
BMessage RefsMessage(uint32 what, const Scratch& scratch, const std::vector<std::string>& names) {
    BMessage message(what);
    for (const std::string& name : names) {
        entry_ref ref = scratch.Ref(name);
        message.AddRef("refs", &ref);
    }
    return message;
}

// Runs the same script once for each message code and expects the same windows. "note.txt" stands
// between the two folders to show that a file is skipped without stopping the rest.
TEST(Application, OpenIsHandledLikeRefsReceived) {
    Scratch scratch;
    scratch.Make("docs", true);
    scratch.Make("pics", true);
    scratch.Make("note.txt", false);
    const std::vector<std::string> names = {"docs", "note.txt", "pics"};
    std::vector<std::vector<std::string>> opened;
    for (uint32 what : {K_OPEN, static_cast<uint32>(B_REFS_RECEIVED)}) {
        TestApplication app;
        app.script = [&](TestApplication& self) {
            BMessage message = RefsMessage(what, scratch, names);
            self.PostMessage(&message);
            // Refs under another name, or for the info window, open nothing.
            BMessage other(what);
            // An existing folder that would open under "refs", so only the field name can be what
            // keeps it closed.
            entry_ref ref = scratch.Ref("docs");
            other.AddRef("files", &ref);
            self.PostMessage(&other);
            BMessage info = RefsMessage(what, scratch, {"docs"});
            // The refs here are valid as well, and only the added type makes the difference.
            info.AddString("target:mimetype", "APPLICATION/X-VND.QZPV-SCRUTEL-ADDON");
            self.PostMessage(&info);
            // Returning true has kFinish posted after these messages, so all three are handled
            // before the run ends.
            return true;
        };
        // Server mode opens no window of its own, so every recorded folder comes from the
        // messages.
        RunApplication(app, {"-server"});
        opened.push_back(app.folders);
    }
    const std::vector<std::string> expected = {scratch.Path() + "/docs", scratch.Path() + "/pics"};
    EXPECT_EQ(opened[0], expected);
    EXPECT_EQ(opened[1], expected);
}

struct ActionCase {
    const char* what;
    BMessage message;
    bool opensHome;
};

TEST(Application, TheOpenCommandOpensTheHomeFolderForOurSignatureOnly) {
    // Builds a K_ACTION message with its value under the given field name. A NULL type leaves the
    // type field out, which is a case of its own and not the same as an empty type.
    auto action = [](const char* field, int32 value, const char* mimeType) {
        BMessage message(K_ACTION);
        message.AddInt32(field, value);
        if (mimeType != NULL)
            message.AddString("target:mimetype", mimeType);
        return message;
    };
    // The command is accepted under "opcode" as well as "action", and a message without a type
    // counts like one with our signature. K_NEW_WINDOW opens the home folder without any further
    // field.
    const std::vector<ActionCase> cases = {
        {"opcode, no type", action("opcode", K_ACTION_OPEN, NULL), true},
        {"action, no type", action("action", K_ACTION_OPEN, NULL), true},
        {"own signature", action("action", K_ACTION_OPEN, K_CORVANE_SIGNATURE), true},
        {"own signature in other case",
         action("action", K_ACTION_OPEN, "application/x-vnd.QZPV-CORVANE-beta"), false},
        {"ftp (not available)", action("action", K_ACTION_OPEN, "APPLICATION/X-VND.BE-FTP"), false},
        {"another command", action("action", K_ACTION_NEW, NULL), false},
        {"no value", BMessage(K_ACTION), false},
        {"new window", BMessage(K_NEW_WINDOW), true},
    };
    for (const ActionCase& row : cases) {
        TestApplication app;
        app.script = [&](TestApplication& self) {
            // A copy, because the row is const while PostMessage takes a pointer to a message that
            // is not.
            BMessage message(row.message);
            self.PostMessage(&message);
            return true;
        };
        RunApplication(app, {"-server"});
        const std::vector<std::string> expected =
            row.opensHome ? std::vector<std::string>{app_test::HomePath()}
                          : std::vector<std::string>{};
        EXPECT_EQ(app.folders, expected) << row.what;
    }
}

// The drop target of a drag: answers it with the reply it was given, then
// lets the application finish.
class DropTarget : public BLooper {
public:
    // Keeps its own copy of the reply, as the looper answers on its own thread.
    explicit DropTarget(const BMessage& reply) : BLooper("drop target"), fReply(reply) {}

    void MessageReceived(BMessage* message) override {
        // SendReply ties the answer to the drag it received, which a message posted on its own
        // lacks. kFinish is sent after the reply so that the application handles the reply first.
        if (message->what == B_SIMPLE_DATA) {
            BMessage reply(fReply);
            message->SendReply(&reply);
            be_app_messenger.SendMessage(app_test::kFinish);
            return;
        }
        BLooper::MessageReceived(message);
    }

private:
    BMessage fReply;
};

struct DragCase {
    const char* what;
    // Whether the drag carries the "corvane:sign" field. Both this and asReply must be true for a
    // reply to be accepted.
    bool signedDrag;
    // When false, the same message is posted straight to the application, with no drag before it.
    bool asReply;
    BMessage reply;
    status_t expected;
    const char* starter; // what the drop started, "" for nothing
};

// Runs one drag answered by `reply`; the drag carries the scratch "a.txt".
// The drop's starters only record what they are given.
status_t RunDrag(const Scratch& scratch, bool signedDrag, bool asReply, const BMessage& reply,
                 RecordingStarters::Started* started = NULL) {
    TestApplication app;
    // In place before the application runs, so that an accepted drop is recorded instead of
    // starting an actual copy or move.
    RecordingStarters starters;
    DropTarget* target = new DropTarget(reply);
    // Starts the looper's thread. It must be running before the script sends it the drag.
    target->Run();
    app.script = [&](TestApplication& self) {
        entry_ref ref = scratch.Ref("a.txt");
        BMessage inner('QZPV');
        // The dragged entry goes into the inner message as well as into the drag itself, and the
        // inner one travels as "be:originator-data".
        inner.AddRef("refs", &ref);
        BMessage drag(B_SIMPLE_DATA);
        drag.AddRef("refs", &ref);
        if (signedDrag)
            drag.AddString("corvane:sign", "");
        drag.AddMessage("be:originator-data", &inner);
        if (asReply) {
            // Names the application as the handler for replies, so the answer from DropTarget
            // arrives there.
            BMessenger(target).SendMessage(&drag, &self);
        } else {
            // Nothing answers on this path, so kFinish is posted here, behind the message under
            // test.
            BMessage direct(reply);
            self.PostMessage(&direct);
            self.PostMessage(app_test::kFinish);
        }
        // False keeps kFinish from being posted as soon as the script returns, which could end the
        // run before the drop target has answered.
        return false;
    };
    RunApplication(app, {"-server"});
    // A looper must be locked before Quit, which also deletes it, so target is not used after
    // this.
    target->Lock();
    target->Quit();
    if (started != NULL)
        *started = starters.Last();
    return app.LastDragReplyStatus();
}

TEST(Application, DragRepliesActOnlyOnOurOwnDrags) {
    Scratch scratch;
    scratch.Make("drop", true);
    entry_ref folder = scratch.Ref("drop");
    // Builds the answer of a drop target: the folder, a name and an action specifier. NULL leaves
    // a field out, as the rows without a name or specifier need.
    auto reply = [&](uint32 what, const char* name, const char* specifier) {
        BMessage reply(what);
        reply.AddRef("directory", &folder);
        if (name != NULL)
            reply.AddString("name", name);
        if (specifier != NULL)
            reply.AddString("be:actionspecifier", specifier);
        return reply;
    };
    auto copyReply = [&](uint32 what, const char* name) { return reply(what, name, "copy here"); };
    // The specifier decides, not the message code: B_MOVE_TARGET with "copy here" copies, and
    // B_COPY_TARGET without a specifier moves. "../drop/place" would lead from the folder back to
    // the placeholder itself and is still refused, because a name may not contain a path.
    const std::vector<DragCase> cases = {
        {"copy, unsigned drag", false, true, copyReply(B_COPY_TARGET, "place"), B_NOT_ALLOWED, ""},
        {"copy, not a reply", true, false, copyReply(B_COPY_TARGET, "place"), B_NOT_ALLOWED, ""},
        {"copy, name with a path", true, true, copyReply(B_COPY_TARGET, "../drop/place"),
         B_NOT_ALLOWED, ""},
        {"copy, dot-dot", true, true, copyReply(B_COPY_TARGET, ".."), B_NOT_ALLOWED, ""},
        {"copy, no name", true, true, copyReply(B_COPY_TARGET, NULL), B_NOT_ALLOWED, ""},
        // Our own drags drop the dragged entries into the folder, unasked.
        {"copy, our drag", true, true, copyReply(B_COPY_TARGET, "place"), B_OK, "copy"},
        {"copy reply moving", true, true, copyReply(B_MOVE_TARGET, "place"), B_OK, "copy"},
        {"move here", true, true, reply(B_MOVE_TARGET, "place", "move here"), B_OK, "move"},
        {"no specifier", true, true, reply(B_COPY_TARGET, "place", NULL), B_OK, "move"},
    };
    scratch.Make("a.txt", false);
    for (const DragCase& row : cases) {
        // Made anew for each row, as an accepted reply removes it.
        const std::string placeholder = scratch.Make("drop/place", false);
        RecordingStarters::Started started;
        EXPECT_EQ(RunDrag(scratch, row.signedDrag, row.asReply, row.reply, &started), row.expected)
            << row.what;
        EXPECT_EQ(started.starter, row.starter) << row.what;
        // Only accepted rows started something, so only they have names and a target to compare.
        if (*row.starter != '\0') {
            EXPECT_EQ(started.names, std::vector<std::string>{"a.txt"}) << row.what;
            EXPECT_EQ(started.target, "drop") << row.what;
        }
        // The placeholder goes only once the entries are on their way.
        EXPECT_EQ(std::filesystem::exists(placeholder), row.expected != B_OK) << row.what;
        // Holds even for the rows that move, since the recording starters leave the entry where it
        // is. That is why "a.txt" is created just once, before the loop.
        EXPECT_TRUE(std::filesystem::exists(scratch.Path() + "/a.txt")) << row.what;
    }
}

// Tries an unsigned drag, then a signed one whose trash message is no reply, and last a signed
// drag with a proper reply. The accepted case has to come last, because it removes the file the
// others need.
TEST(Application, TrashRepliesTrashTheEntriesOfOurOwnDragOnly) {
    Scratch scratch;
    const std::string file = scratch.Make("a.txt", false);
    const BMessage trash(B_TRASH_TARGET);
    EXPECT_EQ(RunDrag(scratch, false, true, trash), B_NOT_ALLOWED);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(RunDrag(scratch, true, false, trash), B_NOT_ALLOWED);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(RunDrag(scratch, true, true, trash), B_OK);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Application, PlainLeafNames) {
    // Dots are refused only when they make up the whole name "." or "..", so ".hidden" and "x..y"
    // pass.
    for (const char* name : {"a", "a b", ".hidden", "x..y"})
        EXPECT_TRUE(MyApplication::IsPlainLeafName(name)) << name;
    for (const char* name : {"", ".", "..", "a/b", "/abs", "../x"})
        EXPECT_FALSE(MyApplication::IsPlainLeafName(name)) << name;
    EXPECT_FALSE(MyApplication::IsPlainLeafName(NULL));
}

// A program handed to the roster runs only when the user answers "Run" in
// the alert that names it; with no application to ask, it never runs.
TEST(Application, ProgramFilesRunOnlyWhenTheUserSaysRun) {
    Scratch scratch;
    const std::string program = scratch.Path() + "/tool.sh";
    // The script creates the file named by its first argument, so the existence of that file shows
    // that it ran. The stream is a temporary and is closed at the end of the statement, before the
    // script is made executable or launched.
    std::ofstream(program) << "#!/bin/sh\ntouch \"$1\"\n";
    chmod(program.c_str(), 0755);
    const entry_ref ref = scratch.Ref("tool.sh");
    // A marker for each outcome, so that a run that should not have happened cannot be mistaken
    // for the permitted one.
    const std::string refused = scratch.Path() + "/refused";
    const std::string ran = scratch.Path() + "/ran";

    // Guards `asked` and `answer`, which the answerer may use from another thread. All three are
    // declared before the answerer, which refers to them.
    std::mutex lock;
    std::vector<BPrivate::AlertQuestion> asked;
    std::string answer;
    BPrivate::ScopedAlertAnswerer answerer([&](const BPrivate::AlertQuestion& question) {
        std::lock_guard<std::mutex> guard(lock);
        asked.push_back(question);
        // Turns the wanted label into a button index: with the buttons "Run" and "Cancel", the
        // answer "Cancel" gives 1. A label that is not offered gives -1.
        for (size_t i = 0; i < question.buttons.size(); i++)
            if (question.buttons[i] == answer)
                return static_cast<int32>(i);
        return int32(-1);
    });
    // Sets the answer, then launches. The lock is released before Launch, because the answerer
    // takes the same mutex while Launch waits for the user's choice, and holding it would block
    // both.
    auto launch = [&](const std::string& reply, const std::string& marker) {
        {
            std::lock_guard<std::mutex> guard(lock);
            answer = reply;
        }
        // The first argument is the program's own name, so the marker reaches the script as $1.
        const char* args[] = {"tool.sh", marker.c_str()};
        return be_roster->Launch(&ref, 2, args);
    };
    // Both start as B_ERROR, which neither check expects, so a script that never ran fails the
    // test.
    status_t cancelled = B_ERROR;
    status_t accepted = B_ERROR;
    {
        // The block destroys the application at its end, which the last launch below depends on.
        TestApplication app;
        app.script = [&](TestApplication&) {
            cancelled = launch("Cancel", refused);
            accepted = launch("Run", ran);
            return true;
        };
        RunApplication(app, {"-server"});
    }
    EXPECT_EQ(cancelled, B_CANCELED);
    EXPECT_EQ(accepted, B_OK);
    {
        std::lock_guard<std::mutex> guard(lock);
        // Stops the test when the count is wrong, since the next checks read the first question.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NE(asked[0].text.find(program), std::string::npos) << asked[0].text;
        EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Run", "Cancel"}));
    }
    // Launch does not wait for the script to finish, so the marker may appear later. It is looked
    // for every 10 milliseconds, for at most 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(ran) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(ran));

    // The application gone, nobody asks and nothing runs.
    EXPECT_EQ(launch("Run", refused), B_NOT_ALLOWED);
    // Still the two questions from before, so the last launch was refused without asking, although
    // "Run" was the answer in store.
    EXPECT_EQ(asked.size(), 2u);
    // Covers both launches that used this marker: the cancelled one and the one without an
    // application.
    EXPECT_FALSE(std::filesystem::exists(refused));
}

} // namespace
