// BApplication: the program's main looper, which runs on the thread that
// calls Run().
//
// Before its first message Run() delivers B_ARGV_RECEIVED (when the process
// was started with arguments) and then B_READY_TO_RUN; Run() returns once
// Quit() ends the loop. SIGINT and SIGTERM post B_QUIT_REQUESTED: the signal
// handler only writes to a pipe, a watcher thread posts the message. Only one
// application object exists at a time (be_app).
#pragma once

#include <EntryRef.h>
#include <Looper.h>
#include <Messenger.h>
#include <OS.h>

#include <memory>
#include <string>

class BResources;
class BMessageRunner;

namespace BPrivate {
class ApplicationAccess;
class SignalWatcher;
} // namespace BPrivate

// Launch flags of app_info.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
    B_BACKGROUND_APP = 0x4,
    B_ARGV_ONLY = 0x8,
};

struct app_info {
    app_info();
    ~app_info();

    thread_id thread;
    team_id team;
    int32 port; // no ports in this platform: -1
    uint32 flags;
    entry_ref ref;
    char signature[256]; // B_MIME_TYPE_LENGTH of the storage kit
};

class BCursor;
class BWindow;

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    // *error gets B_BAD_VALUE for a signature that is not an application
    // type, B_ALREADY_RUNNING when another application object exists.
    BApplication(const char* signature, status_t* error);
    explicit BApplication(BMessage* archive);
    ~BApplication() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;
    status_t InitCheck() const;

    // Runs the loop on the calling thread until Quit(); answers the thread.
    thread_id Run() override;
    // Ends the loop; Run() returns. The object is not deleted.
    void Quit() override;
    bool QuitRequested() override;
    virtual void Pulse();
    virtual void ReadyToRun();
    void MessageReceived(BMessage* message) override;
    virtual void ArgvReceived(int32 argc, char** argv);
    virtual void AppActivated(bool active);
    virtual void RefsReceived(BMessage* message);
    virtual void AboutRequested();
    void DispatchMessage(BMessage* message, BHandler* handler) override;

    BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                               const char* property) override;
    status_t GetSupportedSuites(BMessage* data) override;

    // B_PULSE every rate microseconds while rate > 0.
    void SetPulseRate(bigtime_t rate);
    bool IsLaunching() const;
    status_t GetAppInfo(app_info* info) const;
    // The resources of the running program; defined by the storage kit.
    static BResources* AppResources();

    // Cursor calls are the interface kit's; these keep the platform's names.
    // SetCursor takes a 68-byte cursor record (NULL: the default cursor) or
    // a BCursor; without windows it does nothing.
    void SetCursor(const void* cursor);
    void SetCursor(const BCursor* cursor, bool sync = true);
    void ShowCursor();
    void HideCursor();
    void ObscureCursor();
    bool IsCursorHidden() const;

    const char* Signature() const;

    // The windows of the process that have not quit, in the order they were
    // made; menus, alerts and tool tips are windows too. 0 and NULL without
    // the interface kit. The window is borrowed and may quit at any time:
    // lock it (through a BMessenger) before using it.
    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

    status_t Perform(perform_code d, void* arg) override;

private:
    friend class BPrivate::ApplicationAccess;

    void InitData(const char* signature, status_t* error);
    void DeliverStartMessages();

    std::string fSignature;
    status_t fInitError;
    bigtime_t fPulseRate;
    std::unique_ptr<BMessageRunner> fPulseRunner;
    std::unique_ptr<BPrivate::SignalWatcher> fSignalWatcher;
    bool fReadyToRunDone;
    bool fCursorHidden;
};

// The application object, or NULL.
extern BApplication* be_app;
// A messenger to be_app (invalid while there is none).
extern BMessenger be_app_messenger;
