// The copy threads end to end: real files on the local volume, and a
// scripted virtual volume for sides that fail, stall or write short. A
// recording looper plays the progress window.

#include "CopyFixture.h"

#include <KActionFileCopy.h>
#include <KActionRecursiveCopy.h>
#include <KCopyControl.h>
#include <KEncapsuledEntry.h>
#include <KFeedBack.h>
#include <KPureEntry.h>
#include <KVFS_Roster.h>
#include <Message.h>
#include <Node.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace copy_test;

namespace {

// Starts a copy and waits for its thread to end; a copy that does not end
// in time is stopped and the test fails.
template <class Copy> void RunToEnd(Copy& copy, bool expectRunning = true) {
    // The ASSERT below leaves only this helper, not the calling test, so a test goes on to its own
    // checks even when the copy did not start.
    const status_t status = copy.Run();
    if (expectRunning) {
        ASSERT_EQ(status, B_OK);
    }
    // A refused start gets here only with expectRunning false. The return skips the wait, since
    // the state awaited below belongs to a copy that started.
    if (status != B_OK)
        return;
    // The outcome is stored before any forced stop. Otherwise a copy that had to be stopped would
    // also be finished by the time of the last check and would pass.
    const bool ended = WaitUntil([&] { return copy.State() == KThread::K_THREAD_FINISHED; });
    if (!ended)
        copy.QuitRequested();
    // WaitFor comes after the stop request, because joining a thread that nobody told to end could
    // block the test run for good.
    copy.WaitFor();
    EXPECT_TRUE(ended) << "the copy did not end";
}

// Waits until every announced job was reported done.
void WaitForJobs(FeedbackRecorder* recorder) {
    // The end of the copy thread does not mean its reports were handled: the recorder reads them
    // on its own thread. The test for announced > 0 matters because 0 done >= 0 announced would
    // hold before the first report arrived. Where a folder is given to SetTo as a ref, one more
    // job is done than announced (7 against 6 below), so this wait could return one report early;
    // those tests wait for the exact count instead.
    EXPECT_TRUE(WaitUntil([&] {
        const int64 announced = recorder->Sum(K_FEEDBACK_ADD_JOBS);
        return announced > 0 && recorder->Count(K_FEEDBACK_JOB_DONE) >= announced;
    })) << "announced "
        << recorder->Sum(K_FEEDBACK_ADD_JOBS) << ", done " << recorder->Count(K_FEEDBACK_JOB_DONE);
}

// Fixture for the tests that use KActionRecursiveCopy. A test calls MakeCopy first, then Drop or
// SetTo, then RunToEnd, and waits for the reports before it checks counts.
class CopyThread : public ::testing::Test {
protected:
    // An error suspends the copy until someone decides. Without this answer a test that expects
    // errors would sit suspended until RunToEnd gives up. The handler runs on the recorder's
    // thread and finds the copy through the fixture, so it also serves copies made after SetUp.
    void SetUp() override {
        // A progress window that answers every error with "go on".
        recorder->onError = [this](const Report&) {
            if (copy)
                copy->Resume();
        };
    }
    void TearDown() override {
        // The window goes away first: no answer may reach a copy being deleted.
        if (recorder->Lock()) {
            // A looper handles messages with its lock held, so once the lock is taken here no
            // onError call is halfway through, and later errors find an empty handler.
            recorder->onError = nullptr;
            recorder->Unlock();
        }
        // The copy is destroyed before the volume is cleared, so its thread has ended by the time
        // the entries and reader factories go away.
        copy.reset();
        ScriptedVolume::Get()->Clear();
    }

    // A drop of paths onto the folder at `to`.
    void Drop(const std::vector<std::string>& paths, const std::string& to,
              const std::vector<entry_ref>& extra = {}) {
        // Builds the message a file manager would send: one "refs" item per dropped entry.
        BMessage drop(B_SIMPLE_DATA);
        for (const std::string& path : paths) {
            entry_ref ref = RefFor(path);
            drop.AddRef("refs", &ref);
        }
        // Extra refs are added as they stand, which lets a test drop something that has no path on
        // the local volume.
        for (const entry_ref& ref : extra)
            drop.AddRef("refs", &ref);
        entry_ref folderRef = RefFor(to);
        KEncapsuledEntry folder(&folderRef);
        ASSERT_NE(folder.Entry(), nullptr);
        ASSERT_EQ(copy->SetTo(&drop, folder.Entry()), B_OK);
        // Mode is 3 for a drop, against 1 for a file and 2 for a folder handed to SetTo as a pair
        // of refs, as tests further down check.
        ASSERT_EQ(copy->Mode(), 3);
    }

    // A folder "remote" of the scripted volume at node id, holding one file
    // of each name at the ids after it.
    static void RemoteFolder(int64 id, std::initializer_list<const char*> names) {
        // Ids count up from the folder's own: RemoteFolder(100, {"..", "a/b"}) gives the folder
        // 100, ".." 101 and "a/b" 102. Ids must not overlap with other entries a test adds.
        ScriptedVolume* volume = ScriptedVolume::Get();
        const int32 device = volume->Device();
        auto* folder = new ScriptedEntry(device, id, "remote", true);
        int64 child = id + 1;
        for (const char* name : names) {
            auto* entry = new ScriptedEntry(device, child, name, false);
            folder->AddChild(entry);
            // The child is held twice, by its folder for the listing and by the volume for lookup
            // by id. The id goes up only here, after the entry was built with it.
            volume->AddEntry(child++, entry);
        }
        volume->AddEntry(id, folder);
    }

    void MakeCopy() {
        // This KFeedBack is gone when MakeCopy returns, while the copy goes on reporting to the
        // recorder from its thread.
        KFeedBack feedback(recorder.Get());
        copy = std::make_unique<KActionRecursiveCopy>(&feedback);
    }

    // Members are destroyed in reverse order, so the recorder, declared first, outlives both the
    // scratch folder and the copy that reports to it.
    RecorderHolder recorder;
    ScratchFolder scratch;
    std::unique_ptr<KActionRecursiveCopy> copy;
};

// The dropped list counts as a job of its own beside its two files, hence three jobs. PREPARE_JOB
// is expected twice because the list itself has no data to prepare.
TEST_F(CopyThread, DroppingTwoFilesAnnouncesThreeJobsAndDoesThree) {
    MakeCopy();
    std::filesystem::create_directory(scratch / "from");
    std::filesystem::create_directory(scratch / "to");
    WriteFile(scratch / "from/a", "alpha");
    WriteFile(scratch / "from/b", std::string(600000, 'b'));
    {
        BNode node((scratch / "from/a").c_str());
        // The length 3 covers "hi" and its terminating zero, so the attribute can be compared as a
        // C string after it is read back. WriteAttr answers the number of bytes written.
        ASSERT_EQ(node.WriteAttr("META:note", B_STRING_TYPE, 0, "hi", 3), 3);
    }
    Drop({scratch / "from/a", scratch / "from/b"}, scratch / "to");
    RunToEnd(*copy);
    WaitForJobs(recorder.Get());

    EXPECT_EQ(recorder->Sum(K_FEEDBACK_ADD_JOBS), 3);
    EXPECT_EQ(recorder->Count(K_FEEDBACK_JOB_DONE), 3);
    EXPECT_EQ(recorder->Count(K_FEEDBACK_PREPARE_JOB), 2);
    // Progress reports carry the bytes moved since the last one, not a running total, so they add
    // up to 5 + 600000. The attribute's 3 bytes are not part of it.
    EXPECT_EQ(recorder->Sum(K_FEEDBACK_PROGRESS), 600005);
    EXPECT_EQ(recorder->LastFailedCount(), 0);
    EXPECT_TRUE(recorder->Errors().empty());
    EXPECT_EQ(ReadFile(scratch / "to/a"), "alpha");
    EXPECT_EQ(ReadFile(scratch / "to/b"), std::string(600000, 'b'));
    char note[8] = {};
    BNode copied((scratch / "to/a").c_str());
    EXPECT_EQ(copied.ReadAttr("META:note", B_STRING_TYPE, 0, note, sizeof(note)), 3);
    EXPECT_STREQ(note, "hi");
    // The exact listing also shows that no temporary file stays behind next to the two copies.
    EXPECT_EQ(ListFolder(scratch / "to"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CopyThread, CopiesAWholeTreeWithEmptyFoldersAndLinks) {
    MakeCopy();
    std::filesystem::create_directories(scratch / "tree/sub/deep");
    std::filesystem::create_directory(scratch / "tree/empty");
    std::filesystem::create_directory(scratch / "to");
    WriteFile(scratch / "tree/f1", "one");
    // An empty file never delivers a byte, so it checks that the target is created even when there
    // is nothing to write.
    WriteFile(scratch / "tree/f2", "");
    WriteFile(scratch / "tree/sub/deep/f3", "three");
    // A link to an ancestor: copied as a link, so the walk ends.
    ASSERT_EQ(symlink("..", (scratch / "tree/sub/up").c_str()), 0);

    Drop({scratch / "tree"}, scratch / "to");
    RunToEnd(*copy);
    WaitForJobs(recorder.Get());

    // The drop (1 + 1), the tree's 4 children, sub's 2, deep's 1.
    EXPECT_EQ(recorder->Sum(K_FEEDBACK_ADD_JOBS), 2 + 4 + 2 + 1);
    // Equality, where WaitForJobs accepts more: a job reported done twice would show here.
    EXPECT_EQ(recorder->Count(K_FEEDBACK_JOB_DONE), recorder->Sum(K_FEEDBACK_ADD_JOBS));
    EXPECT_EQ(recorder->LastFailedCount(), 0);
    EXPECT_EQ(ListFolder(scratch / "to/tree"),
              (std::vector<std::string>{"empty", "f1", "f2", "sub"}));
    EXPECT_TRUE(ListFolder(scratch / "to/tree/empty").empty());
    EXPECT_EQ(ReadFile(scratch / "to/tree/f1"), "one");
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "to/tree/f2"));
    EXPECT_EQ(ReadFile(scratch / "to/tree/sub/deep/f3"), "three");
    // is_symlink looks at the link itself. Had the copy followed "..", a folder would stand here
    // instead.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "to/tree/sub/up"));
    // Folders found during the walk add work to the copy; nothing of it may be left over once the
    // thread has ended.
    EXPECT_EQ(copy->CountPending(), 0);
}

TEST_F(CopyThread, ReferencesThatResolveToNothingAreNotJobs) {
    MakeCopy();
    std::filesystem::create_directory(scratch / "to");
    WriteFile(scratch / "file", "x");
    // A virtual device that was never handed out.
    const entry_ref nowhere(-90, 1, "ghost");
    Drop({scratch / "file"}, scratch / "to", {nowhere});
    RunToEnd(*copy);
    WaitForJobs(recorder.Get());
    // Two jobs are the drop and "file". The ghost ref is neither announced nor reported done, so a
    // progress window would not wait for it.
    EXPECT_EQ(recorder->Sum(K_FEEDBACK_ADD_JOBS), 2);
    EXPECT_EQ(recorder->Count(K_FEEDBACK_JOB_DONE), 2);
    EXPECT_EQ(ReadFile(scratch / "to/file"), "x");
}

struct SelfCopyRow {
    // Becomes the end of the test's name, so it must be unique among the rows and made of letters,
    // digits or underscores.
    const char* name;
    const char* source; // relative to the scratch folder
    const char* folder; // where it is dropped
    // The full text of the one error the row expects.
    const char* error;
};

class SelfCopy : public CopyThread, public ::testing::WithParamInterface<SelfCopyRow> {};

// Each row drops one entry where the target would be the source itself or lie inside it. The copy
// still runs to its end and reports its jobs; the refusal shows as one error and one failure, with
// the tree unchanged.
TEST_P(SelfCopy, IsRefusedBeforeAnythingIsWritten) {
    const SelfCopyRow& row = GetParam();
    MakeCopy();
    std::filesystem::create_directories(scratch / "tree/sub");
    WriteFile(scratch / "tree/file", "data");
    // The link sits beside the tree, so the path of a target under "alias" does not mention "tree"
    // at all. Only a check that follows the link can see that it leads into the source.
    ASSERT_EQ(symlink((scratch / "tree/sub").c_str(), (scratch / "alias").c_str()), 0);

    Drop({scratch / row.source}, scratch / row.folder);
    RunToEnd(*copy);
    WaitForJobs(recorder.Get());

    EXPECT_EQ(recorder->Errors(), (std::vector<std::string>{row.error}));
    // One failure for the refused entry; the drop that contained it does not count as a second
    // one.
    EXPECT_EQ(recorder->LastFailedCount(), 1);
    // Without the refusal, "FolderIntoItself" would leave a "tree" entry in this listing, and
    // "FolderIntoItsSubFolder" one in the listing below.
    EXPECT_EQ(ListFolder(scratch / "tree"), (std::vector<std::string>{"file", "sub"}));
    EXPECT_TRUE(ListFolder(scratch / "tree/sub").empty());
    EXPECT_EQ(ReadFile(scratch / "tree/file"), "data");
}

// "FolderOntoItself" drops the tree on ".", the folder that already holds it, so the target is the
// tree's own place. It is expected to give the same message as a drop inside the tree.
INSTANTIATE_TEST_SUITE_P(
    Rows, SelfCopy,
    ::testing::Values(
        SelfCopyRow{"FileOntoItself", "tree/file", "tree", "cannot copy a file onto itself"},
        SelfCopyRow{"FolderOntoItself", "tree", ".", "cannot copy a folder into itself"},
        SelfCopyRow{"FolderIntoItself", "tree", "tree", "cannot copy a folder into itself"},
        SelfCopyRow{"FolderIntoItsSubFolder", "tree", "tree/sub",
                    "cannot copy a folder into itself"},
        SelfCopyRow{"FolderIntoALinkToItsSubFolder", "tree", "alias",
                    "cannot copy a folder into itself"}),
    [](const auto& info) { return std::string(info.param.name); });

// One file from the scripted volume to a local folder.
class ScriptedCopy : public CopyThread {
protected:
    // Sets everything up short of running, so a test can write an old target first or change the
    // recorder's answers. Because it uses ASSERT, a failure here ends Prepare but not the test.
    void Prepare(const ReaderScript& script, const std::string& targetName = "file") {
        MakeCopy();
        readerLog = std::make_shared<SideLog>();
        ScriptedVolume* volume = ScriptedVolume::Get();
        // The lambda keeps its own copies of the script and the log pointer, since the volume
        // holds it after Prepare returns. Readers it makes share one log, so the counters add up
        // over however many the copy asks for.
        volume->makeReader = [script, log = readerLog](entry_ref* ref) {
            return new ScriptedReader(ref, script, log);
        };
        // A ref is enough for a single file: no ScriptedEntry is added for id 7.
        source = volume->RefFor(7, "file");
        target = RefFor(scratch / targetName);
        ASSERT_EQ(copy->SetTo(&source, &target), B_OK);
        ASSERT_EQ(copy->Mode(), 1);
    }

    // Stops the copy, waits for its thread and its one job-done, and sees
    // that nothing is left in the target folder.
    void StopAndExpectNothingLeft() {
        // Fits only tests that put nothing in the scratch folder themselves, as it demands an
        // empty one. Callers wrap it in ASSERT_NO_FATAL_FAILURE, because an ASSERT in here would
        // otherwise not end the calling test.
        copy->QuitRequested();
        ASSERT_TRUE(WaitUntil([&] { return copy->State() == KThread::K_THREAD_FINISHED; }));
        copy->WaitFor();
        // Waited for after the thread has ended, since the final report may still be queued at the
        // recorder.
        ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 1; }));
        EXPECT_TRUE(ListFolder(scratch.Path()).empty());
    }

    // Made anew by Prepare. The test reads it while the copy runs, which works because the
    // counters are atomic.
    std::shared_ptr<SideLog> readerLog;
    entry_ref source;
    entry_ref target;
};

TEST_F(ScriptedCopy, AFailedReadRemovesThePartialCopyAndKeepsTheOldFile) {
    WriteFile(scratch / "file", "old and precious");
    ReaderScript script;
    // Reads are counted from 0, so failAtRead = 2 lets two reads deliver data and fails the third.
    // The copy is thus well under way, with part of the target written, when the error comes.
    script.data = std::string(3 * 524288, 'r');
    script.failAtRead = 2;
    Prepare(script);
    RunToEnd(*copy);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 1; }));

    // The error names its cause.
    EXPECT_EQ(recorder->Errors(),
              (std::vector<std::string>{"error reading from source file: I/O error"}));
    EXPECT_EQ(recorder->LastFailedCount(), 1);
    // The old content can survive only if the new data is not written over it before the copy has
    // succeeded.
    EXPECT_EQ(ReadFile(scratch / "file"), "old and precious");
    EXPECT_EQ(ListFolder(scratch.Path()), (std::vector<std::string>{"file"}));
}

TEST_F(ScriptedCopy, ASideThatIsNotReadyIsAskedAgain) {
    ReaderScript script;
    script.data = "ready at last";
    script.canceledInits = 3;
    Prepare(script);
    RunToEnd(*copy);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 1; }));
    // Three answers of B_CANCELED and the one that succeeds make four. B_CANCELED from Init means
    // "not yet" and does not count as a failure.
    EXPECT_EQ(readerLog->inits.load(), 4);
    EXPECT_EQ(ReadFile(scratch / "file"), "ready at last");
    EXPECT_EQ(recorder->LastFailedCount(), 0);
}

TEST_F(ScriptedCopy, AnOpenThatTimesOutIsTriedUntilTheUserStops) {
    ReaderScript script;
    script.data = "never";
    // With -1 no Open ever succeeds, so the copy cannot end by itself; the test therefore calls
    // Run directly instead of RunToEnd.
    script.timedOutOpens = -1;
    Prepare(script);
    ASSERT_EQ(copy->Run(), B_OK);
    // A second Open proves the first timeout led to another try and not to an error.
    ASSERT_TRUE(WaitUntil([&] { return readerLog->opens.load() >= 2; }));
    ASSERT_NO_FATAL_FAILURE(StopAndExpectNothingLeft());
    EXPECT_GE(readerLog->aborts.load(), 1);
}

TEST_F(ScriptedCopy, AStopDuringTheCopyAbortsAndRemovesThePartialTarget) {
    ReaderScript script;
    script.data = std::string(65536, 's');
    script.endless = true;
    Prepare(script);
    ASSERT_EQ(copy->Run(), B_OK);
    // More than 1000000 bytes is over 15 rounds of the 65536 byte string, so the target surely
    // holds data when the stop comes.
    ASSERT_TRUE(WaitUntil([&] { return recorder->Sum(K_FEEDBACK_PROGRESS) > 1000000; }));
    ASSERT_NO_FATAL_FAILURE(StopAndExpectNothingLeft());
    EXPECT_GE(readerLog->aborts.load(), 1);
}

TEST_F(ScriptedCopy, PauseSuspendsUntilResumedAndStopWakesASuspendedCopy) {
    ReaderScript script;
    script.data = std::string(65536, 'p');
    // Endless data keeps the copy from finishing before the test has suspended it, resumed it and
    // suspended it again.
    script.endless = true;
    Prepare(script);
    ASSERT_EQ(copy->Run(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Sum(K_FEEDBACK_PROGRESS) > 0; }));
    copy->SuspendRequested();
    // SuspendRequested only asks. The thread stops at a point of its own choosing, so the state
    // has to be awaited before Resume makes sense.
    ASSERT_TRUE(WaitUntil([&] { return copy->State() == KThread::K_THREAD_SUSPENDED; }));
    const int64 paused = recorder->Sum(K_FEEDBACK_PROGRESS);
    ASSERT_EQ(copy->Resume(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Sum(K_FEEDBACK_PROGRESS) > paused; }));
    copy->SuspendRequested();
    ASSERT_TRUE(WaitUntil([&] { return copy->State() == KThread::K_THREAD_SUSPENDED; }));
    // The thread is asleep at this point, so the stop must wake it; a flag alone would never be
    // looked at.
    ASSERT_NO_FATAL_FAILURE(StopAndExpectNothingLeft());
}

TEST_F(ScriptedCopy, AStopWhileWaitingOnAnErrorEndsTheCopy) {
    // Cleared before the copy exists, so no error can meet the usual answer, and the copy stays
    // suspended on its error.
    recorder->onError = nullptr; // the user has not decided yet
    ReaderScript script;
    script.data = "doomed";
    script.failAtRead = 0;
    Prepare(script);
    ASSERT_EQ(copy->Run(), B_OK);
    // Nothing here asked for a suspension, so this state can only come from the failed first read.
    ASSERT_TRUE(WaitUntil([&] { return copy->State() == KThread::K_THREAD_SUSPENDED; }));
    ASSERT_NO_FATAL_FAILURE(StopAndExpectNothingLeft());
}

TEST_F(ScriptedCopy, DeletingARunningCopyStopsItFirst) {
    ReaderScript script;
    script.data = std::string(65536, 'd');
    script.endless = true;
    Prepare(script);
    ASSERT_EQ(copy->Run(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Sum(K_FEEDBACK_PROGRESS) > 0; }));
    copy.reset();
    // Read straight after the delete, with no wait: the destructor must have ended the thread and
    // removed the partial target before it returned.
    EXPECT_TRUE(ListFolder(scratch.Path()).empty());
}

struct WriterRow {
    const char* name;
    WriterScript script;
    // True if the copy must end in a write error, false if the bytes must arrive complete.
    bool fails;
};

class ScriptedWrite : public CopyThread, public ::testing::WithParamInterface<WriterRow> {};

// Both sides are scripted here, so the writer's log shows exactly which bytes arrived. A write
// that takes part of the buffer must be followed by one for the rest.
TEST_P(ScriptedWrite, ShortWritesContinueAndEmptyOnesFail) {
    const WriterRow& row = GetParam();
    MakeCopy();
    auto readerLog = std::make_shared<SideLog>();
    auto writerLog = std::make_shared<SideLog>();
    ReaderScript reading;
    reading.data = std::string(100000, 'w');
    // Marks every seventh byte with a letter that depends on its position, so lost, repeated or
    // shifted pieces show. The pattern repeats after 182 bytes and 777 is no multiple of that, so
    // a piece of 777 bytes written twice would not match.
    for (size_t i = 0; i < reading.data.size(); i += 7)
        reading.data[i] = static_cast<char>('a' + i % 26);
    ScriptedVolume* volume = ScriptedVolume::Get();
    volume->makeReader = [reading, readerLog](entry_ref* ref) {
        return new ScriptedReader(ref, reading, readerLog);
    };
    volume->makeWriter = [script = row.script, writerLog](entry_ref* ref) {
        return new ScriptedWriter(ref, script, writerLog);
    };
    entry_ref source = volume->RefFor(7, "in");
    entry_ref target = volume->RefFor(8, "out");
    ASSERT_EQ(copy->SetTo(&source, &target), B_OK);
    RunToEnd(*copy);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 1; }));
    if (row.fails) {
        // A write that moves nothing is an I/O error.
        EXPECT_EQ(recorder->Errors(),
                  (std::vector<std::string>{"error writing to target file: I/O error"}));
        EXPECT_EQ(recorder->LastFailedCount(), 1);
        EXPECT_GE(writerLog->aborts.load(), 1);
    } else {
        EXPECT_TRUE(recorder->Errors().empty());
        // RunToEnd has waited for the thread, so nothing writes to the log any more and its mutex
        // is not needed.
        EXPECT_EQ(writerLog->written, reading.data);
        EXPECT_EQ(writerLog->closes.load(), 1);
    }
}

// The numbers are bytes per call, the write that answers 0, and the preferred size. 777 bytes per
// call need at least 129 writes for 100000 bytes. {500, 3, 0} accepts up to 1500 bytes in three
// writes and then moves nothing on the fourth, so it fails with data already written.
INSTANTIATE_TEST_SUITE_P(Rows, ScriptedWrite,
                         ::testing::Values(WriterRow{"WritesAll", {0, -1, 0}, false},
                                           WriterRow{"WritesShort", {777, -1, 0}, false},
                                           WriterRow{"PrefersSmallBuffer", {0, -1, 4096}, false},
                                           WriterRow{"WritesNothing", {0, 0, 0}, true},
                                           WriterRow{"WritesNothingLater", {500, 3, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyThread, UnusableNamesAndUnreadableFilesFromAVolumeAreRefused) {
    MakeCopy();
    ScriptedVolume* volume = ScriptedVolume::Get();
    // The first four names would lead out of the target folder, into another one or to the folder
    // itself; the last has a usable name but gets no reader.
    RemoteFolder(100, {"..", "a/b", "", ".", "good", "unreadable"});
    auto readerLog = std::make_shared<SideLog>();
    volume->makeReader = [readerLog](entry_ref* ref) -> KDataAccess* {
        if (ref->name == nullptr || strcmp(ref->name, "good") != 0)
            return nullptr; // only "good" can be read; the folder has no reader
        ReaderScript script;
        script.data = "fine";
        return new ScriptedReader(ref, script, readerLog);
    };

    entry_ref source = volume->RefFor(100, "remote");
    entry_ref target = RefFor(scratch / "out");
    ASSERT_EQ(copy->SetTo(&source, &target), B_OK);
    ASSERT_EQ(copy->Mode(), 2);
    RunToEnd(*copy);
    // Seven are the six children and the folder's own list, which is done but not announced; the
    // sum of ADD_JOBS below is therefore 6.
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 7; }));

    EXPECT_EQ(ListFolder(scratch / "out"), (std::vector<std::string>{"good"}));
    EXPECT_EQ(ReadFile(scratch / "out/good"), "fine");
    // The parentheses build five equal strings: four unusable names and the unreadable file.
    // "good" comes after the bad names and still arrives, so one refusal does not end the list.
    EXPECT_EQ(recorder->Errors(), std::vector<std::string>(5, "cannot copy some file..."));
    EXPECT_EQ(recorder->LastFailedCount(), 5);
    EXPECT_EQ(recorder->Sum(K_FEEDBACK_ADD_JOBS), 6);
}

TEST_F(CopyThread, ReportsArriveInTheirOrderAndEachErrorAfterWhatCameBefore) {
    // A window draws what it reads in turn: no report may be lost, or come
    // after a later one, an error included.
    MakeCopy();
    ScriptedVolume* volume = ScriptedVolume::Get();
    // Entries that fail stand between ones that succeed, so an error that overtook or trailed its
    // neighbours would change the sequence.
    RemoteFolder(200, {"one", "..", "two", "unreadable", "three"});
    auto readerLog = std::make_shared<SideLog>();
    volume->makeReader = [readerLog](entry_ref* ref) -> KDataAccess* {
        if (ref->name == nullptr || strcmp(ref->name, "unreadable") == 0 ||
            strcmp(ref->name, "remote") == 0)
            return nullptr;
        ReaderScript script;
        // The name serves as the data, which makes the progress value its length: 3 for "one" and
        // "two", 5 for "three".
        script.data = ref->name;
        return new ScriptedReader(ref, script, readerLog);
    };

    entry_ref source = volume->RefFor(200, "remote");
    entry_ref target = RefFor(scratch / "out");
    ASSERT_EQ(copy->SetTo(&source, &target), B_OK);
    RunToEnd(*copy);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 6; }));

    std::vector<std::string> seen;
    // Other actions are passed over, so only the order of these five kinds of report is pinned.
    for (const Report& report : recorder->Reports()) {
        switch (report.action) {
        case K_FEEDBACK_ADD_JOBS:
            seen.push_back("add " + std::to_string(report.value));
            break;
        case K_FEEDBACK_PREPARE_JOB:
            seen.push_back("prepare " + report.name);
            break;
        case K_FEEDBACK_PROGRESS:
            seen.push_back("progress " + std::to_string(report.value));
            break;
        case K_FEEDBACK_JOB_DONE:
            seen.push_back("done");
            break;
        case K_FEEDBACK_ERROR:
            seen.push_back("error");
            break;
        default:
            break;
        }
    }
    // A refused entry gives an error and a done but no prepare, since it is turned down before its
    // data is looked at. The last done belongs to the folder.
    const std::vector<std::string> expected = {
        "add 5",                                       //
        "prepare one",   "progress 3", "done",         //
        "error",         "done",                       // ".."
        "prepare two",   "progress 3", "done",         //
        "error",         "done",                       // "unreadable"
        "prepare three", "progress 5", "done", "done", // and the folder
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(ScriptedCopy, ASideThatIsNeverReadyFailsTheStartWithoutAThread) {
    ReaderScript script;
    script.data = "unused";
    // Far more than Run asks for: it gives up in the end and answers B_CANCELED itself. The start
    // is refused, so RunToEnd, which asserts B_OK, does not fit here.
    script.canceledInits = 1000000;
    Prepare(script);
    EXPECT_EQ(copy->Run(), B_CANCELED);
    // No thread was spawned, so there is none to wait for. The error still reaches the window, and
    // the test waits for that since no job is done.
    EXPECT_EQ(copy->Thread(), -1);
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_ERROR) == 1; }));
    EXPECT_EQ(recorder->Errors(), (std::vector<std::string>{"cannot initialize copy"}));
    EXPECT_TRUE(ListFolder(scratch.Path()).empty());
}

TEST_F(CopyThread, AFailedInitEndsItsListButEveryJobIsDone) {
    MakeCopy();
    ScriptedVolume* volume = ScriptedVolume::Get();
    const int32 device = volume->Device();
    auto* folder = new ScriptedEntry(device, 200, "remote", true);
    int64 id = 201;
    for (const char* name : {"first", "broken", "never"}) {
        auto* child = new ScriptedEntry(device, id, name, false);
        folder->AddChild(child);
        volume->AddEntry(id++, child);
    }
    volume->AddEntry(200, folder);
    auto log = std::make_shared<SideLog>();
    volume->makeReader = [log](entry_ref* ref) -> KDataAccess* {
        if (ref->name == nullptr || strcmp(ref->name, "remote") == 0)
            return nullptr;
        ReaderScript script;
        script.data = ref->name;
        // Unlike B_CANCELED, this answer is final: Init is not asked again and the list ends at
        // "broken".
        if (strcmp(ref->name, "broken") == 0)
            script.initError = B_IO_ERROR;
        return new ScriptedReader(ref, script, log);
    };
    entry_ref source = volume->RefFor(200, "remote");
    entry_ref target = RefFor(scratch / "out");
    ASSERT_EQ(copy->SetTo(&source, &target), B_OK);
    RunToEnd(*copy);
    // Three children announced, each done once, and the folder's own list.
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 4; }));
    EXPECT_EQ(recorder->Sum(K_FEEDBACK_ADD_JOBS), 3);
    EXPECT_EQ(recorder->Errors(), (std::vector<std::string>{"cannot initialize copy"}));
    // "broken" and "never" both count as failed, though only the first gave an error. "never" was
    // not tried, yet is reported done so the announced jobs add up.
    EXPECT_EQ(recorder->LastFailedCount(), 2);
    EXPECT_EQ(ListFolder(scratch / "out"), (std::vector<std::string>{"first"}));
    EXPECT_EQ(copy->CountPending(), 0);
}

TEST_F(CopyThread, AFolderThatCannotBeMadeFailsItsEntriesButEndsTheirJobs) {
    MakeCopy();
    std::filesystem::create_directory(scratch / "tree");
    WriteFile(scratch / "tree/a", "a");
    WriteFile(scratch / "tree/b", "b");
    std::filesystem::create_directory(scratch / "to");
    // A file already holds the name the copied folder needs, so the folder cannot be created and
    // its two entries have nowhere to go.
    WriteFile(scratch / "to/tree", "a file where the folder should go");
    Drop({scratch / "tree"}, scratch / "to");
    RunToEnd(*copy);
    WaitForJobs(recorder.Get());
    EXPECT_EQ(recorder->Errors(),
              (std::vector<std::string>{"can't create directory on target volume"}));
    // The failures are a and b; the folder gives the single error but is not counted itself.
    EXPECT_EQ(recorder->LastFailedCount(), 2);
    EXPECT_EQ(ReadFile(scratch / "to/tree"), "a file where the folder should go");
}

TEST_F(CopyThread, RunWithNothingSetIsRefusedByTheThread) {
    MakeCopy();
    // Run succeeds because a thread does start. It finds nothing to copy and ends with B_ERROR, so
    // WaitFor answers for the wait and ExitValue for the work.
    ASSERT_EQ(copy->Run(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return copy->State() == KThread::K_THREAD_FINISHED; }));
    EXPECT_EQ(copy->WaitFor(), B_OK);
    EXPECT_EQ(copy->ExitValue(), B_ERROR);
}

TEST(FileCopy, CopiesOneFileAndNeedsBothSides) {
    RecorderHolder recorder;
    ScratchFolder scratch;
    WriteFile(scratch / "in", "single");
    std::filesystem::create_directory(scratch / "folder");
    KFeedBack feedback(recorder.Get());
    {
        // The inner block destroys the copy before the reports are counted. The two refused SetTo
        // calls must leave the object fit for the third, which is the one that runs.
        KActionFileCopy copy(&feedback);
        entry_ref folder = RefFor(scratch / "folder");
        entry_ref out = RefFor(scratch / "out");
        EXPECT_EQ(copy.SetTo(&folder, &out), B_ERROR); // a folder has no reader
        entry_ref in = RefFor(scratch / "in");
        // The same ref on both sides is turned down when it is set, before a thread exists.
        EXPECT_EQ(copy.SetTo(&in, &in), B_NOT_ALLOWED);
        ASSERT_EQ(copy.SetTo(&in, &out), B_OK);
        RunToEnd(copy);
    }
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 1; }));
    EXPECT_EQ(recorder->Count(K_FEEDBACK_PREPARE_JOB), 1);
    EXPECT_EQ(recorder->LastFailedCount(), 0);
    EXPECT_EQ(ReadFile(scratch / "out"), "single");
}

TEST(CopyDistinct, ComparesPlacesNotSpellings) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "a/b");
    std::filesystem::create_directory(scratch / "ab");
    WriteFile(scratch / "f", "x");
    ASSERT_EQ(link((scratch / "f").c_str(), (scratch / "hard").c_str()), 0);
    // Targets such as "ab/a" and "a/f" do not exist yet, as is normal for a copy, so the check
    // cannot depend on finding the target itself.
    auto distinct = [&](const std::string& from, const std::string& to) {
        return KCopyControl::CheckDistinct(RefFor(scratch / from), RefFor(scratch / to));
    };
    EXPECT_EQ(distinct("a", "ab/a"), B_OK); // a prefix of the name is not inside
    // "a/b/a" lies below "a" itself, while "ab" in the line above only starts with the same
    // letter.
    EXPECT_EQ(distinct("a", "a/b/a"), B_NOT_ALLOWED);
    EXPECT_EQ(distinct("f", "hard"), B_NOT_ALLOWED); // the same file under two names
    EXPECT_EQ(distinct("f", "a/f"), B_OK);
}

} // namespace
