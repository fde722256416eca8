// Loopers, handlers, messengers, filters and replies, with real looper threads.

#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <MessageRunner.h>
#include <Messenger.h>

#include <private/app/MessagePrivate.h>

#include "AppFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

// SendMessage() takes either a reply handler or a BMessage for the reply as its second argument,
// so a bare nullptr could mean both. This typed null picks the handler form, which takes a send
// timeout and does not wait for an answer.
BHandler* const kNoReplyHandler = nullptr;

// Both handlers and the looper write to one recorder, so a test sees everything in one sequence
// and tells the receivers apart by name. The fixture keeps ownership of the handlers, while Quit()
// deletes the looper.
class LooperTest : public ::testing::Test {
protected:
    // A running looper with two handlers "one" and "two".
    void SetUp() override {
        looper = new RecordingLooper("looper", &recorder);
        one = new RecordingHandler("one", &recorder);
        two = new RecordingHandler("two", &recorder);
        looper->AddHandler(one);
        looper->AddHandler(two);
        ASSERT_GE(looper->Run(), 0);
    }
    void TearDown() override {
        // RemoveHandler() and Quit() need the looper locked. The handlers come out first and are
        // deleted after Quit(), when no looper thread is left that could still dispatch to them.
        if (looper != nullptr && looper->Lock()) {
            looper->RemoveHandler(one);
            looper->RemoveHandler(two);
            looper->Quit();
        }
        delete one;
        delete two;
    }

    // Takes one message and drops it, keeping just the receiver's name. The timeout text matches
    // no handler, so a missing message fails the comparison instead of passing on the name from an
    // earlier one.
    std::string NextHandler() {
        std::unique_ptr<BMessage> message = recorder.Next();
        return message == nullptr ? "(timeout)" : recorder.LastHandler();
    }

    Recorder recorder;
    RecordingLooper* looper = nullptr; // quit in TearDown
    RecordingHandler* one = nullptr;
    RecordingHandler* two = nullptr;
};

TEST_F(LooperTest, PostReachesHandlerOrPreferredHandler) {
    ASSERT_EQ(looper->PostMessage('m1', one), B_OK);
    EXPECT_EQ(NextHandler(), "one");
    // With no handler named, the message goes to the preferred handler, which is the looper itself
    // until SetPreferredHandler() below changes it to "two".
    ASSERT_EQ(looper->PostMessage('m2'), B_OK);
    EXPECT_EQ(NextHandler(), "looper");
    ASSERT_TRUE(looper->Lock());
    looper->SetPreferredHandler(two);
    looper->Unlock();
    ASSERT_EQ(BMessenger(nullptr, looper).SendMessage('m3'), B_OK);
    EXPECT_EQ(NextHandler(), "two");
    // A handler of another looper is refused.
    BHandler stranger("stranger");
    // The refusal comes from the post itself and nothing may be queued: an 'm4' that got through
    // would be what the next Next() returns, in place of 'data'.
    EXPECT_EQ(looper->PostMessage('m4', &stranger), B_MISMATCHED_VALUES);

    std::atomic<bool> delivered = false;
    // The hook runs on the looper thread before the message is recorded, so the flag is set by the
    // time Next() returns. It looks at the live message, because the recorder hands out a copy.
    one->onMessage = [&](BMessage* message) { delivered = message->WasDelivered(); };
    BMessage withData('data');
    withData.AddInt32("n", 7);
    EXPECT_FALSE(withData.WasDelivered());
    ASSERT_EQ(BMessenger(one).SendMessage(&withData), B_OK);
    std::unique_ptr<BMessage> got = recorder.Next();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetInt32("n", 0), 7);
    EXPECT_TRUE(delivered.load());
}

// The plain function form of a filter. A skipped message reaches no handler, so it leaves no trace
// in the recorder.
filter_result skip_hook(BMessage*, BHandler**, BMessageFilter*) {
    return B_SKIP_MESSAGE;
}

// The subclass form of a filter: it lets the message through but swaps the handler it was meant
// for. The new target is borrowed, so it has to live as long as the filter is in use.
class RetargetFilter : public BMessageFilter {
public:
    RetargetFilter(uint32 what, BHandler* target) : BMessageFilter(what), fTarget(target) {}
    filter_result Filter(BMessage*, BHandler** target) override {
        *target = fTarget;
        return B_DISPATCH_MESSAGE;
    }

private:
    BHandler* fTarget;
};

// Everything is posted to "one", so each difference in the outcome comes from a filter. The two
// filters without a what code would skip any message they matched; 'pass' arriving at "one" shows
// that neither its delivery nor its source fitted them.
TEST_F(LooperTest, FiltersSkipDispatchAndRetarget) {
    ASSERT_TRUE(looper->Lock());
    looper->AddCommonFilter(new BMessageFilter('skip', skip_hook));
    looper->AddCommonFilter(new RetargetFilter('move', two));
    one->AddFilter(new BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, 'hskp', skip_hook));
    // A dropped-only filter must not touch programmed messages.
    one->AddFilter(new BMessageFilter(B_DROPPED_DELIVERY, B_ANY_SOURCE, skip_hook));
    // Remote messages do not exist here.
    one->AddFilter(new BMessageFilter(B_ANY_DELIVERY, B_REMOTE_SOURCE, skip_hook));
    looper->Unlock();

    // A null expected marks a message that a filter must swallow.
    struct Row {
        uint32 what;
        const char* expected;
    };
    const Row rows[] = {{'skip', nullptr}, {'move', "two"}, {'hskp', nullptr}, {'pass', "one"}};
    for (const Row& row : rows)
        ASSERT_EQ(looper->PostMessage(row.what, one), B_OK);
    // Order is kept, and skipped messages never arrive.
    for (const Row& row : rows) {
        if (row.expected == nullptr)
            continue;
        // Order makes this strict: had 'skip' slipped through, it would come out here first, where
        // 'move' is expected.
        std::unique_ptr<BMessage> got = recorder.Next();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->what, row.what);
        EXPECT_EQ(recorder.LastHandler(), row.expected);
    }
    // A wait that is meant to find nothing costs its full length, so it is 100 ms instead of the
    // default five seconds.
    EXPECT_EQ(recorder.Next(100000), nullptr);
}

TEST_F(LooperTest, DroppedMessagesMeetDroppedFilters) {
    ASSERT_TRUE(looper->Lock());
    // SetFilterList replaces (and deletes) what was there.
    one->AddFilter(new RetargetFilter(0, two));
    one->SetFilterList(nullptr);
    // Dropped messages go to "two", programmed ones stay with "one".
    auto* dropped = new BMessageFilter(B_DROPPED_DELIVERY, B_LOCAL_SOURCE,
                                       [](BMessage*, BHandler** target, BMessageFilter* filter) {
                                           *target = filter->Looper()->HandlerAt(2);
                                           // The looper counts itself as handler 0 and "one" as 1,
                                           // so HandlerAt(2) above is "two".
                                           return B_DISPATCH_MESSAGE;
                                       });
    one->AddFilter(dropped);
    // The hook finds its new target through filter->Looper(), so adding a filter to a handler
    // already in a looper has to set that looper at once.
    EXPECT_EQ(dropped->Looper(), looper);
    looper->Unlock();
    std::atomic<bool> sawDrop = false;
    two->onMessage = [&](BMessage* message) {
        BPoint offset;
        sawDrop = message->WasDropped() && message->DropPoint(&offset) == BPoint(10, 20) &&
                  offset == BPoint(1, 2);
    };
    BMessage drop(B_SIMPLE_DATA);
    BPrivate::MessageAccess::SetDropped(&drop, BPoint(10, 20), BPoint(1, 2));
    ASSERT_EQ(looper->PostMessage(&drop, one), B_OK);
    EXPECT_EQ(NextHandler(), "two");
    EXPECT_TRUE(sawDrop.load());
    // Same what code and same handler as before, without the drop mark: the filter must tell the
    // two apart by delivery alone.
    ASSERT_EQ(looper->PostMessage(B_SIMPLE_DATA, one), B_OK);
    EXPECT_EQ(NextHandler(), "one");
}

TEST_F(LooperTest, SynchronousSendGetsReply) {
    // The first answer releases the waiting sender, here with 21 * 2 = 42. The second finds the
    // reply already given and gets B_DUPLICATE_REPLY.
    one->onMessage = [](BMessage* message) {
        if (message->what == 'ask') {
            BMessage reply('ansr');
            reply.AddInt32("twice", message->GetInt32("n", 0) * 2);
            EXPECT_EQ(message->SendReply(&reply), B_OK);
            EXPECT_EQ(message->SendReply(&reply), B_DUPLICATE_REPLY);
        }
    };
    BMessage ask('ask');
    ask.AddInt32("n", 21);
    BMessage reply;
    ASSERT_EQ(BMessenger(one).SendMessage(&ask, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32('ansr'));
    EXPECT_EQ(reply.GetInt32("twice", 0), 42);
    EXPECT_TRUE(reply.IsReply());
    ASSERT_NE(reply.Previous(), nullptr);
    EXPECT_EQ(reply.Previous()->what, uint32('ask'));

    // Unanswered: the handler does not reply, so the message's deletion does.
    BMessage silent('quie');
    // B_OK says that the exchange completed, not that the handler answered; the what code of the
    // reply tells the two cases apart.
    ASSERT_EQ(BMessenger(two).SendMessage(&silent, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_NO_REPLY));

    // Not understood at the end of the chain.
    BHandler plain("plain");
    ASSERT_TRUE(looper->Lock());
    looper->AddHandler(&plain);
    // AddHandler() makes the looper the next handler, which would then receive 'huh?'. Cutting the
    // chain leaves BHandler's own MessageReceived() as the last stop, and that one sends the
    // not-understood reply.
    plain.SetNextHandler(nullptr);
    looper->Unlock();
    ASSERT_EQ(BMessenger(&plain).SendMessage('huh?', &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
    // The handler lives on the stack, so it must leave the looper before the test returns, or the
    // looper would keep a dangling pointer.
    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(&plain);
    looper->Unlock();
}

TEST_F(LooperTest, DetachedMessageAnswersWhenDeleted) {
    std::unique_ptr<BMessage> kept;
    std::binary_semaphore held(0);
    one->onMessage = [&](BMessage* message) {
        if (message->what == 'keep') {
            // Detaching hands the message to the test, so the looper does not delete it after the
            // dispatch and the sender stays blocked. The semaphore is released after the pointer
            // is stored, so the test thread sees it set.
            kept.reset(looper->DetachCurrentMessage());
            held.release();
        }
    };
    BMessage reply;
    // A synchronous send blocks until it is answered, so it needs its own thread. The reply
    // belongs to that thread until the join.
    std::thread asker([&] { BMessenger(one).SendMessage('keep', &reply); });
    ASSERT_TRUE(held.try_acquire_for(std::chrono::seconds(5)));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->IsSourceWaiting());
    // Deleting a message whose sender still waits is what sends B_NO_REPLY and lets the asker
    // return.
    kept.reset();
    asker.join();
    EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
}

TEST_F(LooperTest, AsyncReplyGoesToReplyHandler) {
    one->onMessage = [](BMessage* message) {
        if (message->what == 'ping')
            message->SendReply('pong');
    };
    std::atomic<bool> isReply = false;
    two->onMessage = [&](BMessage* message) { isReply = message->IsReply(); };
    ASSERT_EQ(BMessenger(one).SendMessage('ping', two), B_OK);
    // 'pong' is sent while 'ping' is still being handled, but the same looper thread must finish
    // 'ping' before it can dispatch the reply, so this order is certain.
    ASSERT_EQ(NextHandler(), "one");
    std::unique_ptr<BMessage> reply = recorder.Next();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->what, uint32('pong'));
    EXPECT_EQ(recorder.LastHandler(), "two");
    EXPECT_TRUE(isReply.load());
}

// A synchronous send to one's own looper would wait for a reply that the waiting thread itself
// would have to produce. It is refused at once instead, even though the target is a different
// handler.
TEST_F(LooperTest, SendToSelfIsRefused) {
    std::atomic<status_t> status = B_OK;
    one->onMessage = [&](BMessage* message) {
        if (message->what == 'self') {
            BMessage reply;
            status = BMessenger(two).SendMessage('x', &reply);
        }
    };
    ASSERT_EQ(looper->PostMessage('self', one), B_OK);
    ASSERT_NE(recorder.Next(), nullptr);
    EXPECT_EQ(status.load(), B_MESSAGE_TO_SELF);
}

TEST_F(LooperTest, MessengersToGoneTargetsFail) {
    auto* doomed = new BHandler("doomed");
    ASSERT_TRUE(looper->Lock());
    looper->AddHandler(doomed);
    looper->Unlock();
    BMessenger toHandler(doomed);
    EXPECT_TRUE(toHandler.IsValid());
    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(doomed);
    looper->Unlock();
    // The handler still exists here but is in no looper, which counts as gone just as deletion
    // does below. Tokens are not reused, so the messenger cannot reach some later handler by
    // mistake.
    EXPECT_EQ(toHandler.SendMessage('x'), B_BAD_HANDLER);
    delete doomed;
    EXPECT_EQ(toHandler.SendMessage('x'), B_BAD_HANDLER);
    EXPECT_FALSE(toHandler.IsValid());

    Recorder other;
    auto* second = new RecordingLooper("second", &other);
    second->Run();
    BMessenger toLooper(second);
    ASSERT_TRUE(second->Lock());
    second->Quit();
    EXPECT_FALSE(toLooper.IsValid());
    EXPECT_EQ(toLooper.SendMessage('x'), B_BAD_PORT_ID);
    BMessage reply;
    EXPECT_EQ(toLooper.SendMessage('x', &reply), B_BAD_PORT_ID);
    EXPECT_FALSE(toLooper.LockTarget());
    // The bogus pointer shows that Target() writes NULL for a dead looper instead of leaving the
    // caller's variable as it was.
    BLooper* target = reinterpret_cast<BLooper*>(1);
    EXPECT_EQ(toLooper.Target(&target), nullptr);
    EXPECT_EQ(target, nullptr);
}

TEST_F(LooperTest, LockFromAnotherThreadHoldsOffDispatch) {
    std::atomic<bool> dispatched = false;
    one->onMessage = [&](BMessage*) { dispatched = true; };
    // Dispatching needs the looper's lock, so the post below is accepted but stays unhandled while
    // the test holds it. The lock nests for its holder, which is why the busy check has to run on
    // another thread.
    ASSERT_TRUE(looper->Lock());
    EXPECT_TRUE(looper->IsLocked());
    EXPECT_EQ(looper->LockingThread(), find_thread(NULL));
    ASSERT_EQ(looper->PostMessage('wait', one), B_OK);
    snooze(50000);
    EXPECT_FALSE(dispatched.load());
    // From a third thread the looper is busy.
    std::thread([&] { EXPECT_EQ(looper->LockWithTimeout(0), B_WOULD_BLOCK); }).join();
    looper->Unlock();
    ASSERT_NE(recorder.Next(), nullptr);
    EXPECT_TRUE(dispatched.load());
    EXPECT_TRUE(one->LockLooper());
    EXPECT_EQ(one->Looper(), looper);
    one->UnlockLooper();
    EXPECT_EQ(BLooper::LooperForThread(looper->Thread()), looper);
}

TEST_F(LooperTest, AnUnlockIsDoneWithTheLooperBeforeAQuitCanDeleteIt) {
    // A window is locked to read its views while its own thread quits it:
    // once the lock is free, the quit may delete the looper and its lock, so
    // the unlocking thread must not touch either after it freed the lock.
    Recorder other;
    auto* quitting = new RecordingLooper("unlocked", &other);
    quitting->Run();
    // Keeps the quitter from taking the lock first, in which case the looper could be deleted
    // before this thread calls Lock().
    std::atomic<bool> held = false;
    std::thread quitter([&] {
        while (!held.load())
            snooze(100);
        // Polled, so that nothing but the lock itself orders it after the
        // unlock below.
        while (quitting->LockWithTimeout(0) != B_OK)
            snooze(100);
        quitting->Quit();
    });
    ASSERT_TRUE(quitting->Lock());
    held = true;
    // Gives the quitter time to start polling, so that its next try comes close behind the unlock.
    // The pointer must not be used after that.
    snooze(1000);
    quitting->Unlock();
    quitter.join();
}

TEST_F(LooperTest, QuitRequestEndsTheLooper) {
    Recorder other;
    auto* quitting = new RecordingLooper("quitting", &other);
    quitting->Run();
    BMessenger messenger(quitting);
    BMessage reply;
    ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_REPLY));
    EXPECT_TRUE(reply.GetBool("result", false));
    // The looper deletes itself once its thread ends.
    for (int i = 0; i < 500 && messenger.IsValid(); ++i)
        snooze(10000);
    EXPECT_FALSE(messenger.IsValid());
}

TEST_F(LooperTest, QuitFromAnotherThreadDropsQueuedMessages) {
    Recorder other;
    auto* busy = new RecordingLooper("busy", &other);
    std::binary_semaphore entered(0);
    std::binary_semaphore release(0);
    // Blocks the looper thread inside a dispatch, with the looper locked, so that 'late' queues up
    // behind 'slow' and the quitter waits for the lock.
    busy->onMessage = [&](BMessage* message) {
        if (message->what == 'slow') {
            entered.release();
            release.acquire();
        }
    };
    busy->Run();
    ASSERT_EQ(busy->PostMessage('slow'), B_OK);
    ASSERT_TRUE(entered.try_acquire_for(std::chrono::seconds(5)));
    BMessage reply;
    std::thread asker([&] { BMessenger(busy).SendMessage('late', &reply); });
    snooze(50000);
    std::thread quitter([&] {
        ASSERT_TRUE(busy->Lock());
        busy->Quit();
    });
    // Lets the quitter reach its Lock() before 'slow' is allowed to end. Closing the queue deletes
    // what is left in it, and a sender waiting on such a message gets B_NO_REPLY.
    snooze(50000);
    release.release();
    quitter.join();
    asker.join();
    EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
}

TEST_F(LooperTest, FullPortTimesOut) {
    Recorder other;
    auto* small = new RecordingLooper("small", &other, 3);
    std::binary_semaphore entered(0);
    std::binary_semaphore release(0);
    small->onMessage = [&](BMessage* message) {
        if (message->what == 'slow') {
            entered.release();
            release.acquire();
        }
    };
    small->Run();
    // Declared after the recorder and the semaphores, so it is destroyed before them and the
    // looper has quit by the time the things its hook uses go away.
    LooperGuard guard(small);
    BMessenger messenger(small);
    ASSERT_EQ(messenger.SendMessage('slow'), B_OK);
    ASSERT_TRUE(entered.try_acquire_for(std::chrono::seconds(5)));
    BMessage message('fill');
    // The slow message left the queue; three more fill it.
    int accepted = 0;
    // The zero timeout makes a full queue answer at once. The limit of 10 ends the loop even if
    // the bound of 3 were not enforced.
    while (accepted < 10 && messenger.SendMessage(&message, kNoReplyHandler, 0) == B_OK)
        ++accepted;
    EXPECT_EQ(accepted, 3);
    EXPECT_EQ(messenger.SendMessage(&message, kNoReplyHandler, 0), B_WOULD_BLOCK);
    EXPECT_EQ(messenger.SendMessage(&message, kNoReplyHandler, 20000), B_TIMED_OUT);
    // A sender that waits gets in once the looper makes room.
    std::thread sender(
        [&] { EXPECT_EQ(messenger.SendMessage(&message, kNoReplyHandler, kTestTimeout), B_OK); });
    snooze(20000);
    release.release();
    sender.join();
    // 'slow' is recorded too, once its hook returns. It and the three fills come out first; the
    // message of the waiting sender goes in behind them.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(other.Next(), nullptr);
}

TEST_F(LooperTest, NoticesReachWatchers) {
    // "two" watches one code and the looper watches all, so 'chng' makes two notices and 'othr'
    // one: three messages, one for "two" and two for the looper.
    ASSERT_EQ(one->StartWatching(two, 'chng'), B_OK);
    ASSERT_EQ(one->StartWatchingAll(BMessenger(looper)), B_OK);
    BMessage notice('orig');
    notice.AddString("detail", "x");
    ASSERT_TRUE(looper->Lock());
    one->SendNotices('chng', &notice);
    one->SendNotices('othr');
    looper->Unlock();
    int toTwo = 0;
    int toLooper = 0;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<BMessage> got = recorder.Next();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->what, uint32(B_OBSERVER_NOTICE_CHANGE));
        // A notice arrives with its own what code, so the code being watched and the original what
        // travel as fields. They are stored as int32, hence the casts in the comparisons.
        const int32 what = got->GetInt32(B_OBSERVE_WHAT_CHANGE, 0);
        if (recorder.LastHandler() == "two") {
            ++toTwo;
            EXPECT_EQ(what, int32('chng'));
            EXPECT_EQ(got->GetInt32(B_OBSERVE_ORIGINAL_WHAT, 0), int32('orig'));
            EXPECT_STREQ(got->GetString("detail"), "x");
        } else {
            ++toLooper;
        }
    }
    EXPECT_EQ(toTwo, 1);
    EXPECT_EQ(toLooper, 2);
    EXPECT_EQ(one->StopWatching(two, 'chng'), B_OK);
    EXPECT_EQ(one->StopWatching(two, 'chng'), B_BAD_VALUE);
}

TEST_F(LooperTest, RunnerSendsCountTimes) {
    BMessage tick('tick');
    BMessageRunner runner(BMessenger(one), &tick, 10000, 3);
    ASSERT_EQ(runner.InitCheck(), B_OK);
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<BMessage> got = recorder.Next();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->what, uint32('tick'));
    }
    // At one tick per 10 ms, this wait has room for about ten more, so a runner that ignored its
    // count would show up.
    EXPECT_EQ(recorder.Next(100000), nullptr);
    bigtime_t interval = 0;
    int32 count = 0;
    // A runner that has sent its last message is forgotten, so there is nothing left to ask about.
    EXPECT_EQ(runner.GetInfo(&interval, &count), B_BAD_VALUE);

    BMessageRunner bad(BMessenger(one), nullptr, 10000);
    EXPECT_EQ(bad.InitCheck(), B_BAD_VALUE);
    {
        BMessageRunner forever(BMessenger(two), &tick, 5000);
        ASSERT_NE(recorder.Next(), nullptr);
        ASSERT_EQ(forever.GetInfo(&interval, &count), B_OK);
        EXPECT_EQ(interval, 5000);
        EXPECT_EQ(count, -1);
    }
    // Nothing more after the destructor (bar one already queued).
    snooze(30000);
    // Empties the recorder of ticks sent before the destructor. The pause that follows spans six
    // intervals of 5 ms, so a runner still alive would leave something to count.
    while (recorder.Next(1000) != nullptr) {
    }
    snooze(30000);
    EXPECT_EQ(recorder.Count(), 0);
}

TEST_F(LooperTest, InvokerSendsCopies) {
    BInvoker invoker(new BMessage('invk'), one);
    EXPECT_EQ(invoker.Command(), uint32('invk'));
    EXPECT_TRUE(invoker.IsTargetLocal());
    BLooper* target = nullptr;
    EXPECT_EQ(invoker.Target(&target), one);
    EXPECT_EQ(target, looper);
    ASSERT_EQ(invoker.Invoke(), B_OK);
    ASSERT_EQ(NextHandler(), "one");
    BMessage other('othr');
    ASSERT_EQ(invoker.SetTarget(BMessenger(two)), B_OK);
    // A message passed in is sent in place of the invoker's own, which stays set for later calls.
    // A copy goes out, so one on the stack will do.
    ASSERT_EQ(invoker.Invoke(&other), B_OK);
    std::unique_ptr<BMessage> got = recorder.Next();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->what, uint32('othr'));
    EXPECT_EQ(recorder.LastHandler(), "two");
    // With a null message the invoker falls back on its own and adds the notification kind to the
    // copy it sends.
    ASSERT_EQ(invoker.InvokeNotify(nullptr, B_CONTROL_MODIFIED), B_OK);
    got = recorder.Next();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetInt32("be:notify", 0), int32(B_CONTROL_MODIFIED));
    invoker.SetMessage(nullptr);
    EXPECT_EQ(invoker.Invoke(), B_BAD_VALUE);
}

// Posters stuck on a full queue are still inside BLooper::PostMessage when
// the looper quits (from another thread, or from its own on B_QUIT_REQUESTED)
// and deletes itself: each post lands or answers B_BAD_PORT_ID, and none reads
// the looper or its queue once they are gone (ASan and TSan check that part).
// Posters start no call after the quit, as a looper pointer then dangles.
class PostRacingQuit : public ::testing::TestWithParam<bool> {};

// Tells when it is deleted; no messenger may hold its queue alive meanwhile.
class FlaggedLooper : public BLooper {
public:
    FlaggedLooper(std::atomic<bool>* deleted, int32 capacity)
        : BLooper("racer", B_NORMAL_PRIORITY, capacity), fDeleted(deleted) {}
    // Runs as the first step of the deletion. The flag lives in the test because the looper itself
    // cannot be asked once it is gone.
    ~FlaggedLooper() override { fDeleted->store(true); }

private:
    std::atomic<bool>* fDeleted; // borrowed from the test
};

TEST_P(PostRacingQuit, PostsLandOrFailCleanly) {
    constexpr int kRounds = 20;
    constexpr int kPosters = 4;
    constexpr int32 kCapacity = 4;
    const bool quitFromOutside = GetParam();
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<bool> deleted{false};
        auto* looper = new FlaggedLooper(&deleted, kCapacity);
        ASSERT_GE(looper->Run(), 0);
        // Held, the lock keeps the looper from dispatching: the queue fills.
        ASSERT_TRUE(looper->Lock());
        // The request goes in ahead of the posts, so the looper meets it first when it is
        // unlocked. It takes one of the four places, leaving three for the posters.
        if (!quitFromOutside) {
            ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
        }
        std::atomic<bool> stop{false};
        std::atomic<int> calls{0};
        std::atomic<int> returned{0};
        std::atomic<int> unexpected{0};
        std::vector<std::thread> posters;
        for (int i = 0; i < kPosters; ++i) {
            posters.emplace_back([&] {
                while (!stop.load()) {
                    // Counted before the call and again after it, so calls minus returned is the
                    // number of posters currently inside PostMessage().
                    ++calls;
                    const status_t status = looper->PostMessage('post');
                    ++returned;
                    if (status != B_OK && status != B_BAD_PORT_ID)
                        ++unexpected;
                }
            });
        }
        // Wait until every poster is in a call that cannot end: the queue is
        // full and the looper cannot take from it.
        for (int i = 0; i < 500 && (returned.load() < kCapacity - 1 ||
                                    calls.load() - returned.load() < kPosters);
             ++i)
            snooze(10000);
        // Set before the quit starts: a poster released by it sees the flag and leaves its loop
        // instead of calling on a deleted looper.
        stop = true;
        // Lets a poster between its test of stop and its call get in.
        snooze(100000);
        if (quitFromOutside)
            looper->Quit();
        else
            looper->Unlock();
        for (std::thread& poster : posters)
            poster.join();
        EXPECT_EQ(unexpected.load(), 0);
        for (int i = 0; i < 500 && !deleted.load(); ++i)
            snooze(10000);
        ASSERT_TRUE(deleted.load());
    }
}

INSTANTIATE_TEST_SUITE_P(Quit, PostRacingQuit, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs by who quits, for example
                             // Quit/PostRacingQuit.PostsLandOrFailCleanly/FromAnotherThread for
                             // true.
                             return info.param ? "FromAnotherThread" : "FromItsOwnThread";
                         });

} // namespace
