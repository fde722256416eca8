// BApplication start-up and quitting, the clipboard and archiving.

#include <Application.h>
#include <Archivable.h>
#include <Clipboard.h>
#include <Message.h>
#include <Messenger.h>

#include <private/app/ApplicationPrivate.h>

#include "AppFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* kSignature = "application/x-vnd.test-app";

// Each hook appends a word to events, so a test can compare the order of a whole run with one
// vector. The hooks run in the thread that called Run(), and tests read the vectors after it
// returns, so they need no lock.
class TestApp : public BApplication {
public:
    TestApp() : BApplication(kSignature) {}

    void ArgvReceived(int32 argc, char** argv) override {
        events.push_back("argv");
        for (int32 i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
    }
    void ReadyToRun() override {
        events.push_back("ready");
        if (onReady)
            onReady();
    }
    void RefsReceived(BMessage*) override { events.push_back("refs"); }
    bool QuitRequested() override {
        events.push_back("quit?");
        // False keeps the message loop going, so Run() does not return for this request.
        return allowQuit;
    }
    void MessageReceived(BMessage* message) override {
        // A marker sent behind other messages: when it arrives, those before it were handled, and
        // the quit request goes to the end of the queue.
        if (message->what == 'done') {
            events.push_back("done");
            PostMessage(B_QUIT_REQUESTED);
            return;
        }
        BApplication::MessageReceived(message);
    }

    std::vector<std::string> events;
    std::vector<std::string> arguments;
    std::function<void()> onReady;
    bool allowQuit = true;
};

// Ends a Run() that did not end by itself, failing the test.
class Watchdog {
public:
    // Create it just before Run() and let it go just after, while the application still exists,
    // because the thread reaches it through be_app. The wait lasts 5000000 microseconds, which is
    // 5 seconds. The predicate also covers a Run() that ends before the thread starts waiting.
    Watchdog() {
        fThread = std::thread([this] {
            std::unique_lock<std::mutex> lock(fMutex);
            if (!fCondition.wait_for(lock, std::chrono::microseconds(kTestTimeout),
                                     [this] { return fDone; })) {
                ADD_FAILURE() << "Run() did not return in time";
                be_app->Lock();
                be_app->Quit();
                be_app->Unlock();
            }
        });
    }
    ~Watchdog() {
        {
            // Setting the flag under the mutex keeps the notification from falling between the
            // thread's check and its sleep.
            std::lock_guard<std::mutex> lock(fMutex);
            fDone = true;
        }
        fCondition.notify_all();
        fThread.join();
    }

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fDone = false;
    std::thread fThread;
};

TEST(ApplicationTest, RunDeliversArgvThenReadyAndQuits) {
    // This setting is process-wide and must be made before Run(); each test that sets it clears it
    // afterwards, so later tests do not inherit it.
    BPrivate::ApplicationAccess::SetArguments({"prog", "-server", "/tmp"});
    TestApp app;
    EXPECT_EQ(app.InitCheck(), B_OK);
    EXPECT_EQ(be_app, &app);
    app.onReady = [&] {
        // Both messages queue up while ReadyToRun() is still running, so "refs" and "done" follow
        // "ready" in sending order. Handling 'done' then posts the quit request, which adds
        // "quit?" last.
        EXPECT_TRUE(be_app_messenger.IsValid());
        be_app_messenger.SendMessage(B_REFS_RECEIVED);
        be_app_messenger.SendMessage('done');
    };
    {
        Watchdog watchdog;
        app.Run();
    }
    BPrivate::ApplicationAccess::ClearArguments();
    const std::vector<std::string> expected = {"argv", "ready", "refs", "done", "quit?"};
    EXPECT_EQ(app.events, expected);
    EXPECT_EQ(app.arguments, (std::vector<std::string>{"prog", "-server", "/tmp"}));
}

TEST(ApplicationTest, NoArgumentsNoArgvAndRefusedQuitKeepsRunning) {
    BPrivate::ApplicationAccess::SetArguments({"prog"});
    TestApp app;
    app.allowQuit = false;
    std::thread quitter;
    app.onReady = [&] {
        app.PostMessage(B_QUIT_REQUESTED);
        // Refused above; from another thread, with the app locked, Quit ends Run.
        quitter = std::thread([&app] {
            // The 50 ms pause gives the loop time to refuse the posted request first. Quit() does
            // not ask QuitRequested(), so "quit?" appears once.
            snooze(50000);
            app.Lock();
            app.Quit();
            app.Unlock();
        });
    };
    {
        Watchdog watchdog;
        app.Run();
    }
    // Joined before app is destroyed, since the thread still unlocks it after Quit().
    quitter.join();
    BPrivate::ApplicationAccess::ClearArguments();
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "quit?"}));
}

class PulseApp : public TestApp {
public:
    void Pulse() override {
        // Quitting from inside the third pulse ends the loop before a fourth is dispatched, so the
        // count is exactly 3.
        if (++pulses == 3)
            Quit();
    }
    int pulses = 0;
};

TEST(ApplicationTest, PulsesArriveAtTheRate) {
    BPrivate::ApplicationAccess::SetArguments({"prog"});
    PulseApp app;
    // In microseconds: three pulses 10 ms apart need about 30 ms, far below the watchdog's 5
    // seconds.
    app.SetPulseRate(10000);
    {
        Watchdog watchdog;
        app.Run();
    }
    BPrivate::ApplicationAccess::ClearArguments();
    EXPECT_EQ(app.pulses, 3);
}

TEST(ApplicationTest, SignalAsksToQuit) {
    BPrivate::ApplicationAccess::SetArguments({"prog"});
    TestApp app;
    // The signal becomes a B_QUIT_REQUESTED message, so QuitRequested() is asked just as for a
    // posted request.
    app.onReady = [] { raise(SIGTERM); };
    {
        Watchdog watchdog;
        app.Run();
    }
    BPrivate::ApplicationAccess::ClearArguments();
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "quit?"}));
}

TEST(ApplicationTest, InfoSignatureAndMessengers) {
    // Run() is not called here: the constructor alone must make the application findable by
    // signature and set be_app_messenger.
    TestApp app;
    status_t status = B_ERROR;
    BMessenger bySignature(kSignature, -1, &status);
    EXPECT_EQ(status, B_OK);
    EXPECT_EQ(bySignature, be_app_messenger);
    BMessenger other("application/x-vnd.other", -1, &status);
    EXPECT_NE(status, B_OK);
    EXPECT_FALSE(other.IsValid());

    app_info info;
    ASSERT_EQ(app.GetAppInfo(&info), B_OK);
    EXPECT_STREQ(info.signature, kSignature);
    EXPECT_EQ(info.team, current_team());
    ASSERT_NE(info.ref.name, nullptr);
    // The name is that of the test's executable file, so renaming the test program means changing
    // this string.
    EXPECT_EQ(std::string(info.ref.name), "app_ApplicationTest");

    status_t second = B_OK;
    // With a status pointer the failure is reported to the caller, and be_app must still name the
    // first application.
    BApplication another("application/x-vnd.second", &second);
    EXPECT_EQ(second, B_ALREADY_RUNNING);
    EXPECT_EQ(be_app, &app);
}

TEST(ApplicationTest, BadSignatureIsRefused) {
    status_t status = B_OK;
    BApplication app("not-an-app-type", &status);
    EXPECT_EQ(status, B_BAD_VALUE);
}

TEST(ClipboardTest, CommitReachesWatchersAndOtherClipboards) {
    Recorder recorder;
    auto* watcher = new RecordingLooper("watcher", &recorder);
    watcher->Run();
    // Declared after recorder and so destroyed before it: the looper has quit by the time the
    // recorder it writes to goes away.
    LooperGuard guard(watcher);

    BClipboard writer("test-board");
    BClipboard reader("test-board");
    ASSERT_EQ(reader.StartWatching(BMessenger(watcher)), B_OK);
    // Without the lock, Data() answers NULL.
    EXPECT_EQ(writer.Data(), nullptr);
    ASSERT_TRUE(writer.Lock());
    ASSERT_EQ(writer.Clear(), B_OK);
    // Five bytes without a terminating zero, which is why the reader below builds its string from
    // pointer and size.
    writer.Data()->AddData("text/plain", B_MIME_TYPE, "hello", 5);
    ASSERT_EQ(writer.Commit(), B_OK);
    writer.Unlock();

    std::unique_ptr<BMessage> notice = recorder.Next();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->what, uint32(B_CLIPBOARD_CHANGED));

    // Locking brings the reader up to the committed content, so its local count equals the
    // store's.
    ASSERT_TRUE(reader.Lock());
    const void* data = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(reader.Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "hello");
    EXPECT_EQ(reader.LocalCount(), reader.SystemCount());
    reader.Unlock();

    // A commit that knows the store changed under it can refuse.
    ASSERT_TRUE(writer.Lock());
    // Both objects share the lock of the one store of that name. It nests within a thread, so this
    // second Lock() does not block.
    ASSERT_TRUE(reader.Lock());
    reader.Data()->AddInt32("more", 1);
    ASSERT_EQ(reader.Commit(), B_OK);
    reader.Unlock();
    ASSERT_NE(recorder.Next(), nullptr);
    // The reader's commit moved the store's count past the one the writer last saw, so a commit
    // that checks for changes fails. Revert() below brings the writer level again, and the same
    // call then succeeds.
    EXPECT_EQ(writer.Commit(true), B_ERROR);
    // Revert takes the newer content.
    ASSERT_EQ(writer.Revert(), B_OK);
    EXPECT_TRUE(writer.Data()->HasInt32("more"));
    EXPECT_EQ(writer.Commit(true), B_OK);
    writer.Unlock();
    ASSERT_NE(recorder.Next(), nullptr);
    EXPECT_EQ(reader.StopWatching(BMessenger(watcher)), B_OK);
    EXPECT_EQ(reader.StopWatching(BMessenger(watcher)), B_BAD_VALUE);
    // The writer gave up its lock above, and committing needs it.
    EXPECT_EQ(writer.Commit(), B_NOT_ALLOWED);
}

class Archived : public BArchivable {
public:
    explicit Archived(int32 value) : fValue(value) {}
    explicit Archived(BMessage* archive) : BArchivable(archive) {
        archive->FindInt32("value", &fValue);
    }
    status_t Archive(BMessage* archive, bool deep) const override {
        // The base class stores the class name under "class", which instantiate_object() needs to
        // find the function; the value is added only if that worked.
        status_t status = BArchivable::Archive(archive, deep);
        return status == B_OK ? archive->AddInt32("value", fValue) : status;
    }
    static BArchivable* Instantiate(BMessage* archive) {
        // An archive of another class gives NULL instead of an object built from the wrong fields.
        return validate_instantiation(archive, "(anonymous namespace)::Archived")
                   ? new Archived(archive)
                   : nullptr;
    }
    int32 fValue;
};

// Runs during static initialisation, before any test. The string must equal the class name
// Archive() stores, including the anonymous namespace, or the lookup finds nothing.
const bool kArchivedRegistered =
    BPrivate::register_archivable_class("(anonymous namespace)::Archived", Archived::Instantiate);

TEST(ArchivableTest, RegisteredClassesComeBackUnknownOnesDoNot) {
    ASSERT_TRUE(kArchivedRegistered);
    Archived original(17);
    BMessage archive;
    ASSERT_EQ(original.Archive(&archive, true), B_OK);
    EXPECT_STREQ(archive.GetString("class"), "(anonymous namespace)::Archived");
    std::unique_ptr<BArchivable> object(instantiate_object(&archive));
    auto* restored = dynamic_cast<Archived*>(object.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->fValue, 17);

    BMessage unknown;
    unknown.AddString("class", "NoSuchClass");
    // Cleared first so that the value checked below comes from this call.
    errno = 0;
    EXPECT_EQ(instantiate_object(&unknown), nullptr);
    EXPECT_EQ(errno, B_NAME_NOT_FOUND);
    BMessage empty;
    EXPECT_EQ(instantiate_object(&empty), nullptr);
    EXPECT_FALSE(validate_instantiation(&unknown, "Other"));
    EXPECT_EQ(find_instantiation_func("NoSuchClass"), nullptr);

    // BHandler needs no registration here: its archive comes back with the name it was given.
    BHandler handler("named");
    BMessage handlerArchive;
    ASSERT_EQ(handler.Archive(&handlerArchive), B_OK);
    std::unique_ptr<BArchivable> copy(instantiate_object(&handlerArchive));
    auto* restoredHandler = dynamic_cast<BHandler*>(copy.get());
    ASSERT_NE(restoredHandler, nullptr);
    EXPECT_STREQ(restoredHandler->Name(), "named");
}

} // namespace
