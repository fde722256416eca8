// Progress reports: what each sender puts in its message, how the parser
// decodes every action (missing fields included), and a real round trip
// through a looper.
#include <KAttributeLoss.h>
#include <KFeedBack.h>
#include <KFeedBackParser.h>

#include "ThreadsTestSupport.h"

#include <Message.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using threads_test::RecordingLooper;
using threads_test::RunningLooper;

namespace {

// Records each hook call as one line of text.
class RecordingParser : public KFeedBackParser {
public:
    // A hook can be called with NULL when the message lacks the field. Add writes that as the word
    // "NULL", so a test can expect it and no std::string is built from a null pointer.
    void ReceiveInfo(const char* text) override { Add("info", text); }
    void ReceiveLog(const char* line) override { Add("log", line); }
    void ReceiveError(const char* text) override { Add("error", text); }
    void AddJobs(int32 count) override { calls.push_back("jobs " + std::to_string(count)); }
    // Writes name and size into one line, so a single comparison covers both: "prepare big.iso
    // 5368709120".
    void PrepareJob(const char* name, int64 size) override {
        calls.push_back(std::string("prepare ") + (name ? name : "NULL") + " " +
                        std::to_string(size));
    }
    void JobProgress(int64 bytes) override { calls.push_back("progress " + std::to_string(bytes)); }
    void JobDone() override { calls.push_back("done"); }
    void AttributesLost(const entry_ref* source, const entry_ref* target,
                        const char* reason) override {
        calls.push_back(std::string("lost ") + NameOf(source) + " " + NameOf(target) + " " +
                        (reason ? reason : "NULL"));
    }

    // Filled on whichever thread runs the parser; in the looper test that is the window's thread,
    // so it is read there only after the last report was received.
    std::vector<std::string> calls;

private:
    // Keeps two cases apart: a ref that was not in the message gives "NULL", a ref without a name
    // gives "unnamed".
    static const char* NameOf(const entry_ref* ref) {
        return ref == nullptr ? "NULL" : ref->name != nullptr ? ref->name : "unnamed";
    }
    void Add(const char* hook, const char* text) {
        calls.push_back(std::string(hook) + " " + (text ? text : "NULL"));
    }
};

// The smallest message that names an action. Rows use it bare to test missing fields, or add
// fields to it.
BMessage Feedback(int32 action) {
    BMessage message(K_FEEDBACK);
    message.AddInt32("action", action);
    return message;
}

TEST(FeedbackTest, ParserDecodesEachActionOrRefuses) {
    // 5368709120, above the 4294967296 values that 32 bits can hold, so a size or offset cut short
    // on the way would show. The LL makes the whole product 64 bits wide.
    constexpr int64 kBig = 5LL * 1024 * 1024 * 1024;
    struct Row {
        const char* name;
        BMessage message;
        bool parsed;
        const char* call; // NULL: no hook
    };
    // Takes the message by value and hands it back filled, so a row can be written as one
    // expression.
    auto with = [](BMessage message, auto add) {
        add(message);
        return message;
    };
    // A known action with missing fields still parses, and its hook gets NULL or 0. Refused
    // without a hook are a message with no action, the connection state, two actions combined and
    // a different what.
    const std::vector<Row> rows = {
        {"info", with(Feedback(K_FEEDBACK_INFO), [](BMessage& m) { m.AddString("info", "hi"); }),
         true, "info hi"},
        {"log", with(Feedback(K_FEEDBACK_LOG), [](BMessage& m) { m.AddString("log", "220 ok"); }),
         true, "log 220 ok"},
        {"error travels in info",
         with(Feedback(K_FEEDBACK_ERROR), [](BMessage& m) { m.AddString("info", "denied"); }), true,
         "error denied"},
        {"error without info", Feedback(K_FEEDBACK_ERROR), true, "error NULL"},
        {"progress beyond 32 bits",
         with(Feedback(K_FEEDBACK_PROGRESS), [&](BMessage& m) { m.AddInt64("offset", kBig); }),
         true, "progress 5368709120"},
        {"progress from an int32 sender",
         with(Feedback(K_FEEDBACK_PROGRESS), [](BMessage& m) { m.AddInt32("offset", 77); }), true,
         "progress 77"},
        {"prepare job",
         with(Feedback(K_FEEDBACK_PREPARE_JOB),
              [&](BMessage& m) {
                  m.AddString("name_of_job", "big.iso");
                  m.AddInt64("size_of_job", kBig);
              }),
         true, "prepare big.iso 5368709120"},
        {"prepare job without fields", Feedback(K_FEEDBACK_PREPARE_JOB), true, "prepare NULL 0"},
        {"add jobs",
         with(Feedback(K_FEEDBACK_ADD_JOBS), [](BMessage& m) { m.AddInt32("job_count", 12); }),
         true, "jobs 12"},
        {"job done", Feedback(K_FEEDBACK_JOB_DONE), true, "done"},
        {"attributes lost",
         with(Feedback(K_FEEDBACK_ATTRIBUTES_LOST),
              [](BMessage& m) {
                  const entry_ref source(3, 10, "photo.jpg");
                  const entry_ref target(4, 20, "copy.jpg");
                  m.AddRef("source", &source);
                  m.AddRef("target", &target);
                  m.AddString("info", "the target volume keeps no attributes");
              }),
         true, "lost photo.jpg copy.jpg the target volume keeps no attributes"},
        {"attributes lost without fields", Feedback(K_FEEDBACK_ATTRIBUTES_LOST), true,
         "lost NULL NULL NULL"},
        {"no action", BMessage(K_FEEDBACK), false, nullptr},
        {"connection state", Feedback(K_FEEDBACK_CONNECTION), false, nullptr},
        {"two bits at once", Feedback(K_FEEDBACK_INFO | K_FEEDBACK_LOG), false, nullptr},
        {"another what",
         with(BMessage('abcd'),
              [](BMessage& m) {
                  // Action and text are valid here, so the refusal can only come from the
                  // message's what.
                  m.AddInt32("action", K_FEEDBACK_INFO);
                  m.AddString("info", "x");
              }),
         false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingParser parser;
        // The rows are const and the parser takes a pointer to a message it may change, so it gets
        // a copy.
        BMessage message(row.message);
        EXPECT_EQ(parser.ParseFeedBackMessage(&message), row.parsed);
        if (row.call == nullptr) {
            EXPECT_TRUE(parser.calls.empty());
        } else {
            // Exactly one hook per message; the ASSERT also guards the index in the next line.
            ASSERT_EQ(parser.calls.size(), 1u);
            EXPECT_EQ(parser.calls[0], row.call);
        }
    }
    RecordingParser parser;
    EXPECT_FALSE(parser.ParseFeedBackMessage(nullptr));
}

TEST(FeedbackTest, StaticLookups) {
    BMessage logOnly = Feedback(K_FEEDBACK_LOG);
    // FindLog is tested with a "log" field, while the parser row above carries its log text in
    // "info". The lookups for error and info must not take this text for theirs.
    logOnly.AddString("log", "line");
    const char* text = nullptr;
    EXPECT_NE(KFeedBackParser::FindError(&logOnly, &text), B_OK);
    EXPECT_NE(KFeedBackParser::FindInfo(&logOnly, &text), B_OK);
    ASSERT_EQ(KFeedBackParser::FindLog(&logOnly, &text), B_OK);
    EXPECT_STREQ(text, "line");
    EXPECT_EQ(KFeedBackParser::FindAction(&logOnly), K_FEEDBACK_LOG);

    BMessage error = Feedback(K_FEEDBACK_ERROR);
    error.AddString("info", "boom");
    // An error's text sits in "info", the field plain information uses as well, so the action is
    // what tells the two apart.
    ASSERT_EQ(KFeedBackParser::FindError(&error, &text), B_OK);
    EXPECT_STREQ(text, "boom");
    EXPECT_EQ(KFeedBackParser::FindAction(&error), K_FEEDBACK_ERROR);

    BMessage bare(K_FEEDBACK);
    // 0 stands for "no action".
    EXPECT_EQ(KFeedBackParser::FindAction(&bare), 0);
}

TEST(FeedbackTest, SenderAimedNowhereFailsEverySend) {
    // A default sender has no target. Its calls must answer with an error, so a copy without a
    // window can tell that nothing was delivered.
    const KFeedBack nowhere;
    EXPECT_NE(nowhere.SendInfo("x"), B_OK);
    EXPECT_NE(nowhere.SendLog("x"), B_OK);
    EXPECT_NE(nowhere.SendError("x"), B_OK);
    EXPECT_NE(nowhere.JobProgress(1), B_OK);
    EXPECT_NE(nowhere.PrepareJob("x", 1), B_OK);
    EXPECT_NE(nowhere.AddJobs(1), B_OK);
    EXPECT_NE(nowhere.JobDone(), B_OK);
    EXPECT_NE(nowhere.AttributesLost(KAttributeLoss()), B_OK);
}

TEST(FeedbackTest, ReportsReachAWindowInOrder) {
    RunningLooper<RecordingLooper> window("progress window");
    RecordingParser parser;
    // Set before the first send, so no report can pass the parser by. It runs on the looper's
    // thread.
    window->onMessage = [&](BMessage* message) { parser.ParseFeedBackMessage(message); };

    // A null handler with a looper addresses the looper itself.
    const KFeedBack feedback(BMessenger(nullptr, window.get()));
    const KFeedBack copy = feedback; // copy threads keep their own copies
    ASSERT_EQ(copy.AddJobs(2), B_OK);
    ASSERT_EQ(copy.PrepareJob("a.txt", 6000000000LL), B_OK);
    // 4000000000 does not fit a signed 32 bit number. With the next report it makes up the
    // 6000000000 announced for the job, as progress is sent in steps and not as a total.
    ASSERT_EQ(copy.JobProgress(4000000000LL), B_OK);
    ASSERT_EQ(copy.JobProgress(2000000000LL), B_OK);
    ASSERT_EQ(copy.JobDone(), B_OK);
    ASSERT_EQ(copy.SendInfo("copying"), B_OK);
    ASSERT_EQ(copy.SendLog("STOR a.txt"), B_OK);
    ASSERT_EQ(copy.SendError("disk full"), B_OK);
    KAttributeLoss loss(entry_ref(3, 10, "a.txt"), entry_ref(4, 20, "b.txt"));
    // Sets the reason that arrives as the last part of the "lost" line.
    loss.NotSupported();
    ASSERT_EQ(copy.AttributesLost(loss), B_OK);

    // Nine sends were made above, so nine messages are taken. Taking them is also the
    // synchronisation: the list of calls is complete only once the last one is here.
    for (int i = 0; i < 9; i++) {
        auto message = window->Next();
        ASSERT_NE(message, nullptr) << "report " << i << " never arrived";
        // The cast gives both sides the unsigned type of what, which avoids a comparison between
        // signed and unsigned.
        EXPECT_EQ(message->what, static_cast<uint32>(K_FEEDBACK));
    }
    const std::vector<std::string> expected = {
        "jobs 2",
        "prepare a.txt 6000000000",
        "progress 4000000000",
        "progress 2000000000",
        "done",
        "info copying",
        "log STOR a.txt",
        "error disk full",
        "lost a.txt b.txt the target volume keeps no attributes",
    };
    // The parser ran on the looper's thread before each copy was recorded.
    EXPECT_EQ(parser.calls, expected);
}

} // namespace
