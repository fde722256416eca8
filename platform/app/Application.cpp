// BApplication: the program's main looper, run on the thread of Run().

#include <Application.h>

#include <Clipboard.h>
#include <Message.h>
#include <MessageRunner.h>

#include <private/app/ApplicationPrivate.h>

#include "LooperPort.h"
#include "SignalWatcher.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <strings.h>
#include <unistd.h>

// Runs a program's main looper on the thread that calls Run() and keeps the process-wide be_app,
// messenger and system clipboard in step with it. The first application built claims those
// globals, and a later one only records B_ALREADY_RUNNING. Run() first dispatches the command line
// and B_READY_TO_RUN directly, then enters the inherited loop, whose messages come back through
// DispatchMessage() to the hook methods. Window, cursor and argument overrides live in one
// mutex-guarded state, so other code can install them before an application exists.
BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

const bool kRegistered =
    BPrivate::register_archivable_class("BApplication", BApplication::Instantiate);

struct StartState {
    std::mutex mutex;
    std::optional<std::vector<std::string>> arguments;
    BPrivate::ApplicationWindowHooks hooks;
    BPrivate::ApplicationCursorHooks cursorHooks;
};

// Built on first use, so hooks can be installed during static initialisation, and never deleted,
// so it stays valid while static destructors run.
StartState& start_state() {
    static StartState* state = new StartState;
    return *state;
}

// Arguments given through SetArguments() win, even an empty list; otherwise the kernel's record of
// the command line is read.
std::vector<std::string> process_arguments() {
    {
        StartState& state = start_state();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.arguments)
            return *state.arguments;
    }
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    // Each argument ends in a NUL: "app\0-v\0" is 7 bytes, giving "app" (0 to 3), then "-v" (4 to
    // 6), and start 7 ends the loop. Empty arguments are kept, and a last one without its NUL runs
    // to the end of the data.
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

} // namespace

app_info::app_info() : thread(-1), team(-1), port(-1), flags(B_MULTIPLE_LAUNCH), signature{} {}

app_info::~app_info() = default;

BApplication::BApplication(const char* signature) : BLooper(signature) {
    InitData(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error) : BLooper(signature) {
    InitData(signature, error);
}

// An archive without "mime_sig", or a null archive, leaves the signature null, which InitData()
// records as B_BAD_VALUE.
BApplication::BApplication(BMessage* archive) : BLooper(archive) {
    const char* signature = nullptr;
    if (archive != nullptr)
        archive->FindString("mime_sig", &signature);
    InitData(signature, nullptr);
}

void BApplication::InitData(const char* signature, status_t* error) {
    (void)kRegistered;
    fInitError = B_OK;
    fPulseRate = 0;
    fReadyToRunDone = false;
    fCursorHidden = false;
    fSignature = signature != nullptr ? signature : "";
    // The prefix is 12 characters and is compared without regard to case. Requiring the length to
    // be below the size of app_info's field leaves room for the NUL, so GetAppInfo() never cuts an
    // accepted signature.
    if (signature == nullptr || strncasecmp(signature, "application/", 12) != 0 ||
        std::strlen(signature) >= sizeof(app_info().signature))
        fInitError = B_BAD_VALUE;
    else if (be_app != nullptr)
        fInitError = B_ALREADY_RUNNING;
    // Reported before the early return below, so the caller also learns of B_ALREADY_RUNNING.
    if (error != nullptr)
        *error = fInitError;
    if (fInitError == B_ALREADY_RUNNING)
        return;
    be_app = this;
    be_app_messenger = BMessenger(this);
    if (be_clipboard == nullptr)
        be_clipboard = new BClipboard("system");
    fSignalWatcher = std::make_unique<BPrivate::SignalWatcher>(be_app_messenger);
}

BApplication::~BApplication() {
    // Both were set up with a messenger to this object, so they go first, while it can still be
    // addressed.
    fPulseRunner.reset();
    fSignalWatcher.reset();
    // An instance that was refused with B_ALREADY_RUNNING must not tear down the globals of the
    // one that holds them.
    if (be_app == this) {
        delete be_clipboard;
        be_clipboard = nullptr;
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

BArchivable* BApplication::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BApplication"))
        return nullptr;
    return new BApplication(archive);
}

status_t BApplication::Archive(BMessage* archive, bool deep) const {
    status_t status = BLooper::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddString("mime_sig", fSignature.c_str());
    return status;
}

status_t BApplication::InitCheck() const {
    return fInitError;
}

// Unlike BLooper::Run(), this spawns no thread and returns only when the loop has ended. The
// object outlives the loop, so it may live on the stack; a second call gets B_ALREADY_RUNNING
// because fRunCalled stays set.
thread_id BApplication::Run() {
    if (fRunCalled)
        return B_ALREADY_RUNNING;
    const thread_id self = find_thread(NULL);
    SetLoopThread(self);
    fDeleteOnExit = false;
    if (!IsLocked())
        Lock();
    // Dispatched with the looper locked, as the loop does for queued messages, and ahead of
    // whatever was posted before Run().
    DeliverStartMessages();
    Unlock();
    Loop();
    return self;
}

void BApplication::DeliverStartMessages() {
    const std::vector<std::string> arguments = process_arguments();
    // The first entry is the program itself, so a bare start sends no B_ARGV_RECEIVED. With "app
    // -v", argc is 2 and argv holds both strings.
    if (arguments.size() > 1) {
        BMessage message(B_ARGV_RECEIVED);
        message.AddInt32("argc", static_cast<int32>(arguments.size()));
        for (const std::string& argument : arguments)
            message.AddString("argv", argument.c_str());
        DispatchOne(&message);
    }
    // A hook that quits while handling the arguments also cancels ReadyToRun(); Loop() then ends
    // on its first check.
    if (!fTerminating.load()) {
        BMessage ready(B_READY_TO_RUN);
        DispatchOne(&ready);
    }
}

void BApplication::Quit() {
    // The loop (on Run()'s thread) ends at its next turn; the object stays.
    EndLoop();
}

bool BApplication::QuitRequested() {
    return true;
}

void BApplication::Pulse() {}

void BApplication::ReadyToRun() {}

void BApplication::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_ARGV_RECEIVED: {
        int32 argc = 0;
        if (message->FindInt32("argc", &argc) != B_OK)
            break;
        std::vector<char*> argv;
        const char* argument = nullptr;
        // The count passed on is the number of strings found, not the number claimed: argc 3 with
        // two strings gives a count of 2. The pointers refer to the message's own data, so
        // ArgvReceived() must copy what it wants to keep.
        for (int32 i = 0; i < argc && message->FindString("argv", i, &argument) == B_OK; ++i)
            argv.push_back(const_cast<char*>(argument));
        const int32 count = static_cast<int32>(argv.size());
        // Ends the array as main()'s argv does; it is added after the count was taken and so is
        // not included.
        argv.push_back(nullptr);
        ArgvReceived(count, argv.data());
        break;
    }
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    default:
        BLooper::MessageReceived(message);
        break;
    }
}

void BApplication::ArgvReceived(int32, char**) {}

void BApplication::AppActivated(bool) {}

void BApplication::RefsReceived(BMessage*) {}

void BApplication::AboutRequested() {}

// Only messages aimed at the application itself become hook calls; those for other handlers take
// the plain looper path.
void BApplication::DispatchMessage(BMessage* message, BHandler* handler) {
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_READY_TO_RUN:
        if (!fReadyToRunDone) {
            // Set before the call, so ReadyToRun() runs at most once and IsLaunching() is already
            // false inside it.
            fReadyToRunDone = true;
            ReadyToRun();
        }
        break;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    case B_PULSE:
        Pulse();
        break;
    case B_APP_ACTIVATED:
        AppActivated(message->GetBool("active", false));
        break;
    case B_QUIT_REQUESTED: {
        const BPrivate::ApplicationWindowHooks& hooks = BPrivate::ApplicationAccess::WindowHooks();
        // Windows are asked first, and one refusal ends the matter without calling
        // QuitRequested(). With no hook installed, the windows count as agreeing.
        const bool quit = (!hooks.quitWindows || hooks.quitWindows()) && QuitRequested();
        AnswerQuitRequest(message, quit);
        break;
    }
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
}

BHandler* BApplication::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
                                         int32 what, const char* property) {
    return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BApplication::GetSupportedSuites(BMessage* data) {
    if (data == nullptr)
        return B_BAD_VALUE;
    status_t status = data->AddString("suites", "suite/vnd.Be-application");
    return status == B_OK ? BLooper::GetSupportedSuites(data) : status;
}

// The old runner is dropped first, so two rates never overlap. Zero or a negative rate stops the
// pulses and is stored as 0.
void BApplication::SetPulseRate(bigtime_t rate) {
    fPulseRunner.reset();
    fPulseRate = rate > 0 ? rate : 0;
    if (fPulseRate > 0) {
        BMessage pulse(B_PULSE);
        fPulseRunner = std::make_unique<BMessageRunner>(BMessenger(this), &pulse, fPulseRate);
    }
}

bool BApplication::IsLaunching() const {
    return !fReadyToRunDone;
}

status_t BApplication::GetAppInfo(app_info* info) const {
    if (info == nullptr)
        return B_BAD_VALUE;
    // Before Run() there is no loop thread, so the calling thread is reported instead.
    info->thread = fThread >= 0 ? fThread : find_thread(NULL);
    info->team = current_team();
    info->port = -1;
    info->flags = B_MULTIPLE_LAUNCH;
    std::strncpy(info->signature, fSignature.c_str(), sizeof(info->signature) - 1);
    info->signature[sizeof(info->signature) - 1] = '\0';
    char path[PATH_MAX];
    // readlink() adds no terminator, hence the byte held back for the one written below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return B_ENTRY_NOT_FOUND;
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return B_ENTRY_NOT_FOUND;
    // "/opt/tool/app" splits into "/opt/tool" and "app". For "/app" the part before the slash is
    // empty, so the root is named explicitly.
    const std::string folder = slash == path ? std::string("/") : std::string(path, slash);
    return BPrivate::ref_for_parent_path(folder.c_str(), slash + 1, &info->ref);
}

void BApplication::SetCursor(const void* cursor) {
    std::function<void(const void*)> set;
    {
        StartState& state = start_state();
        std::lock_guard<std::mutex> lock(state.mutex);
        // The hook is copied under the mutex and called after its release, because a hook that
        // came back into this state would deadlock on the non-recursive mutex. The other hook
        // callers below do the same.
        set = state.cursorHooks.setRecord;
    }
    if (set)
        set(cursor);
}

void BApplication::SetCursor(const BCursor* cursor, bool) {
    std::function<void(const BCursor*)> set;
    {
        StartState& state = start_state();
        std::lock_guard<std::mutex> lock(state.mutex);
        set = state.cursorHooks.setCursor;
    }
    if (set)
        set(cursor);
}

// A plain flag, not a count: one ShowCursor() undoes any number of HideCursor() calls.
void BApplication::ShowCursor() {
    fCursorHidden = false;
}

void BApplication::HideCursor() {
    fCursorHidden = true;
}

void BApplication::ObscureCursor() {}

bool BApplication::IsCursorHidden() const {
    return fCursorHidden;
}

const char* BApplication::Signature() const {
    return fSignature.c_str();
}

int32 BApplication::CountWindows() const {
    std::function<int32()> count;
    {
        StartState& state = start_state();
        std::lock_guard<std::mutex> lock(state.mutex);
        count = state.hooks.countWindows;
    }
    return count ? count() : 0;
}

BWindow* BApplication::WindowAt(int32 index) const {
    std::function<BWindow*(int32)> at;
    {
        StartState& state = start_state();
        std::lock_guard<std::mutex> lock(state.mutex);
        at = state.hooks.windowAt;
    }
    return at ? at(index) : nullptr;
}

status_t BApplication::Perform(perform_code d, void* arg) {
    return BLooper::Perform(d, arg);
}

namespace BPrivate {

void ApplicationAccess::SetCursorHooks(ApplicationCursorHooks hooks) {
    StartState& state = start_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.cursorHooks = std::move(hooks);
}

void ApplicationAccess::SetWindowHooks(ApplicationWindowHooks hooks) {
    StartState& state = start_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.hooks = std::move(hooks);
}

const ApplicationWindowHooks& ApplicationAccess::WindowHooks() {
    return start_state().hooks;
}

// Read when Run() delivers the start messages, so a later call has no effect on them.
void ApplicationAccess::SetArguments(std::vector<std::string> arguments) {
    StartState& state = start_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.arguments = std::move(arguments);
}

// Returns to reading the process's own command line, which setting an empty list would not do.
void ApplicationAccess::ClearArguments() {
    StartState& state = start_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.arguments.reset();
}

} // namespace BPrivate
