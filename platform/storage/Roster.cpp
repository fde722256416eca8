#include <Roster.h>

#include <Entry.h>
#include <Message.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>

#include "DesktopEntry.h"
#include "Launcher.h"
#include "MimeDatabase.h"
#include "RecentList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using BPrivate::DesktopEntry;
using BPrivate::Launcher;

namespace {

BRoster sRoster;

// Recent lists are short: a menu shows a handful.
constexpr size_t kRecentLimit = 50;
// Preferred applications may point at each other; a chain ends here.
constexpr int kMaxPreferenceDepth = 4;

// Built on first use and then shared by the add and get calls, so both work with the same file and
// limit.
BPrivate::RecentList& recent_folders() {
    static BPrivate::RecentList list("recent_folders", kRecentLimit);
    return list;
}

BPrivate::RecentList& recent_documents() {
    static BPrivate::RecentList list("recent_documents", kRecentLimit);
    return list;
}

enum class Known { None, Tracker, Mail, Browser, Editor };

// Signatures listed here are served by the desktop's xdg tools instead of a program lookup. Case
// is ignored, and the signature must not be null because strcasecmp reads it.
Known known_app(const char* signature) {
    static const std::pair<const char*, Known> kTable[] = {
        {B_TRACKER_APP_SIGNATURE, Known::Tracker},
        {B_MAIL_APP_SIGNATURE, Known::Mail},
        {B_WEB_BROWSER_APP_SIGNATURE, Known::Browser},
        {B_TEXT_EDITOR_APP_SIGNATURE, Known::Editor},
    };
    for (const auto& [known, kind] : kTable)
        if (strcasecmp(signature, known) == 0)
            return kind;
    return Known::None;
}

// False without an application object or a signature on either side, so a true result also
// guarantees that be_app can be used.
bool is_own_signature(const char* signature) {
    return be_app != nullptr && be_app->Signature() != nullptr && signature != nullptr &&
           strcasecmp(be_app->Signature(), signature) == 0;
}

bool same_file_as(const std::string& path, const char* other) {
    struct stat a;
    struct stat b;
    return stat(path.c_str(), &a) == 0 && stat(other, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Without be_app nobody could receive the launch, so the process's own executable is then treated
// like any other program.
bool is_own_executable(const std::string& path) {
    return be_app != nullptr && same_file_as(path, "/proc/self/exe");
}

// "scheme:rest", the scheme a letter followed by letters, digits, + - or '.'.
bool has_scheme(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < text.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The first colon decides, and something must follow it: "mailto:x" passes, "http:" does
        // not. A path such as "/tmp/a:b" has already failed on its first character.
        if (c == ':')
            return i + 1 < text.size();
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// What a launch is asked to open.
struct Targets {
    std::vector<std::string> files;    // absolute paths
    std::vector<std::string> urls;     // with a scheme
    std::string subject;               // mail only
    std::vector<std::string> mailto;   // mail only
    const BMessage* message = nullptr; // the initial message, for be_app
    std::vector<std::string> args;     // argc form: the arguments, for be_app and programs
    // Set even when no arguments follow, so that be_app still receives a B_ARGV_RECEIVED holding
    // just its signature.
    bool argvForm = false;
};

// Collects the "refs" and "be:url" fields. The first ref without a path or URL without a scheme
// fails the whole launch, before anything has been started. A null message simply adds nothing.
status_t add_refs(const BMessage* message, Targets* targets) {
    if (message == nullptr)
        return B_OK;
    entry_ref ref;
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
        std::string path;
        if (status_t status = BPrivate::path_for_ref(ref, &path); status != B_OK)
            return status;
        targets->files.push_back(path);
    }
    const char* url = nullptr;
    for (int32 i = 0; message->FindString("be:url", i, &url) == B_OK; i++) {
        if (!has_scheme(url))
            return B_BAD_VALUE;
        targets->urls.push_back(url);
    }
    return B_OK;
}

// The argc form: args[0] names the program. Each argument is a file (an
// absolute path), a URL, or for mail an address or the "-subject" option.
status_t add_args(int argc, const char* const* args, Known kind, Targets* targets) {
    targets->argvForm = true;
    if (argc < 0 || (argc > 0 && args == nullptr))
        return B_BAD_VALUE;
    for (int i = 1; i < argc; i++) {
        if (args[i] == nullptr)
            return B_BAD_VALUE;
        const std::string arg = args[i];
        // Each argument is kept unchanged and in order before it is sorted into files, URLs or
        // mail fields, because be_app and started programs get the original list.
        targets->args.push_back(arg);
        // Option and value arrive as one argument. From -subject "Hi" the first nine characters
        // are cut and then the surrounding quotes, which leaves Hi.
        if (kind == Known::Mail && arg.compare(0, 9, "-subject ") == 0) {
            std::string subject = arg.substr(9);
            if (subject.size() >= 2 && subject.front() == '"' && subject.back() == '"')
                subject = subject.substr(1, subject.size() - 2);
            // The subject becomes an argument of its own for xdg-email, where a leading dash could
            // be read as an option.
            if (!subject.empty() && subject[0] == '-')
                return B_BAD_VALUE;
            targets->subject = subject;
        } else if (kind == Known::Mail && strncasecmp(arg.c_str(), "mailto:", 7) == 0) {
            targets->mailto.push_back(arg);
        } else if (kind == Known::Mail && !arg.empty() && arg[0] != '-' && arg[0] != '/' &&
                   arg.find('@') != std::string::npos && !has_scheme(arg)) {
            // A bare address gets the prefix, so that launch_known can pass all recipients on in
            // the same form.
            targets->mailto.push_back("mailto:" + arg);
        } else if (!arg.empty() && arg[0] == '/') {
            targets->files.push_back(arg);
        } else if (has_scheme(arg)) {
            targets->urls.push_back(arg);
        } else if (kind != Known::None) {
            // Anything else could be read as an option or a relative path.
            return B_BAD_VALUE;
        }
    }
    return B_OK;
}

// What asks the user before a program file runs. Never deleted: a window
// may launch while the process exits.
struct ConfirmHookHolder {
    std::mutex lock;
    BRoster::ConfirmHook hook; // guarded by lock
};

ConfirmHookHolder& confirm_holder() {
    static ConfirmHookHolder* const holder = new ConfirmHookHolder;
    return *holder;
}

// A copy, so the hook runs (and may wait on the user) with no lock held.
BRoster::ConfirmHook confirm_hook() {
    ConfirmHookHolder& holder = confirm_holder();
    std::lock_guard<std::mutex> lock(holder.lock);
    return holder.hook;
}

// Who hears of the end of the programs the roster starts. Never deleted:
// the reaper's thread may tell of an end while the process exits.
struct QuitWatchers {
    std::mutex lock;
    std::vector<BMessenger> targets; // guarded by lock
};

QuitWatchers& quit_watchers() {
    static QuitWatchers* const watchers = new QuitWatchers;
    return *watchers;
}

// A notice never holds up the reaper for long: a window too busy to take
// it within this time misses it.
constexpr bigtime_t kQuitNoticeTimeout = 1000000;

void tell_quit(pid_t child, int exitStatus) {
    std::vector<BMessenger> targets;
    {
        QuitWatchers& watchers = quit_watchers();
        std::lock_guard<std::mutex> lock(watchers.lock);
        targets = watchers.targets;
    }
    if (targets.empty())
        return;
    BMessage notice(B_SOME_APP_QUIT);
    notice.AddInt32("be:team", static_cast<int32>(child));
    notice.AddInt32("be:exit_status", exitStatus);
    for (const BMessenger& target : targets)
        target.SendMessage(&notice, static_cast<BHandler*>(nullptr), kQuitNoticeTimeout);
}

// Every program the roster starts: its end is told to the watchers.
status_t spawn_program(const std::vector<std::string>& argv, team_id* team) {
    return Launcher::Spawn(argv, team, &tell_quit);
}

status_t spawn_each(const char* program, const std::vector<std::string>& items, team_id* team) {
    status_t result = B_OK;
    for (const std::string& item : items) {
        if (item.empty() || item[0] == '-')
            return B_BAD_VALUE;
        result = spawn_program({program, item}, team);
        if (result != B_OK)
            return result;
    }
    return result;
}

status_t launch_known(Known kind, const Targets& targets, team_id* team) {
    std::vector<std::string> items = targets.files;
    items.insert(items.end(), targets.urls.begin(), targets.urls.end());
    switch (kind) {
    case Known::Tracker:
        if (!targets.urls.empty())
            return B_BAD_VALUE;
        if (items.empty()) {
            const char* home = std::getenv("HOME");
            if (home == nullptr || home[0] != '/')
                return B_LAUNCH_FAILED;
            items.push_back(home);
        }
        return spawn_each("xdg-open", items, team);
    case Known::Editor:
        if (!targets.urls.empty())
            return B_BAD_VALUE;
        if (items.empty())
            return B_LAUNCH_FAILED_APP_NOT_FOUND;
        return spawn_each("xdg-open", items, team);
    case Known::Browser:
        if (items.empty())
            return B_LAUNCH_FAILED_APP_NOT_FOUND;
        return spawn_each("xdg-open", items, team);
    case Known::Mail: {
        std::vector<std::string> argv = {"xdg-email"};
        if (!targets.subject.empty()) {
            argv.push_back("--subject");
            argv.push_back(targets.subject);
        }
        for (const std::string& file : targets.files) {
            argv.push_back("--attach");
            argv.push_back(file);
        }
        if (!targets.urls.empty())
            return B_BAD_VALUE;
        argv.insert(argv.end(), targets.mailto.begin(), targets.mailto.end());
        return spawn_program(argv, team);
    }
    case Known::None:
        break;
    }
    return B_LAUNCH_FAILED_APP_NOT_FOUND;
}

// Hands the launch to be_app: its message, or the arguments as
// B_ARGV_RECEIVED, or the files as B_REFS_RECEIVED. The messenger keeps the
// queue alive while it sends, even if the application quits meanwhile.
status_t deliver_to_app(const Targets& targets, team_id* team) {
    if (be_app == nullptr)
        return B_LAUNCH_FAILED;
    status_t status = B_OK;
    // Only one form is sent: a message wins over arguments, and arguments win over files. With
    // none of them nothing is sent, and the result is still B_ALREADY_RUNNING.
    if (targets.message != nullptr) {
        // The caller's message is const and stays untouched; the copy is what gets sent.
        BMessage copy(*targets.message);
        status = be_app_messenger.SendMessage(&copy);
    } else if (targets.argvForm) {
        BMessage argv(B_ARGV_RECEIVED);
        // The count includes the signature, which takes the place of the program name: for
        // arguments a and b, argc is 3 and argv holds the signature, a and b.
        argv.AddInt32("argc", static_cast<int32>(targets.args.size() + 1));
        argv.AddString("argv", be_app->Signature());
        for (const std::string& arg : targets.args)
            argv.AddString("argv", arg.c_str());
        status = be_app_messenger.SendMessage(&argv);
    } else if (!targets.files.empty()) {
        BMessage refs(B_REFS_RECEIVED);
        for (const std::string& file : targets.files) {
            entry_ref ref;
            if (get_ref_for_path(file.c_str(), &ref) == B_OK)
                refs.AddRef("refs", &ref);
        }
        status = be_app_messenger.SendMessage(&refs);
    }
    if (status != B_OK)
        return status;
    if (team != nullptr)
        *team = current_team();
    // A successful delivery returns this code instead of B_OK, because no new process was started.
    // Callers must not take it for a failed launch.
    return B_ALREADY_RUNNING;
}

status_t launch_desktop_entry(const DesktopEntry& entry, const Targets& targets, team_id* team) {
    if (entry.type == "Link") {
        if (!has_scheme(entry.url) || entry.url[0] == '-')
            return B_LAUNCH_FAILED_EXECUTABLE;
        return spawn_program({"xdg-open", entry.url}, team);
    }
    std::vector<std::string> files = targets.files;
    files.insert(files.end(), targets.urls.begin(), targets.urls.end());
    std::vector<std::vector<std::string>> commands;
    status_t status = entry.BuildCommands(files, &commands);
    if (status != B_OK)
        return status == B_BAD_VALUE ? B_BAD_VALUE : B_LAUNCH_FAILED_EXECUTABLE;
    for (const std::vector<std::string>& argv : commands)
        if ((status = spawn_program(argv, team)) != B_OK)
            return status;
    return B_OK;
}

// A launcher is known by its name and its contents, never by a type
// attribute: a file's attributes travel with it from anywhere.
bool is_desktop_file(const std::string& path) {
    const std::string suffix = ".desktop";
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The desktop entry at path when it is an application or a link to start:
// B_OK, B_NOT_ALLOWED for one the desktop would not trust, B_BAD_DATA for
// anything else.
status_t load_app_entry(const std::string& path, DesktopEntry* entry) {
    return is_desktop_file(path) ? entry->LoadLauncher(path) : B_BAD_DATA;
}

// Directories often carry execute bits too, hence the regular-file test. The mode bits show that
// somebody may run the file, and access shows that this user may.
bool is_executable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 &&
           access(path.c_str(), X_OK) == 0;
}

status_t launch_signature(const char* signature, const Targets& targets, team_id* team, int depth);

// The next link of a chain of preferred applications: the one the type
// prefers, unless the chain is too long or the type prefers itself.
bool next_preferred_app(const char* signature, int depth, char* preferred) {
    BMimeType type(signature);
    // Starting at depth 0, links are followed at depths 0, 1, 2 and 3, so a chain has at most
    // four. The depth test ends longer loops such as A to B to A; the comparison catches a type
    // that names itself. The preferred buffer must hold B_MIME_TYPE_LENGTH bytes.
    return depth < kMaxPreferenceDepth && type.GetPreferredApp(preferred) == B_OK &&
           strcasecmp(preferred, signature) != 0;
}

// An application file: an executable, a desktop entry, or our own program.
status_t launch_app_file(const std::string& path, const Targets& targets, team_id* team) {
    if (is_own_executable(path))
        return deliver_to_app(targets, team);
    DesktopEntry entry;
    if (const status_t status = load_app_entry(path, &entry); status != B_BAD_DATA)
        return status == B_OK ? launch_desktop_entry(entry, targets, team) : status;
    if (!is_executable_file(path))
        return B_LAUNCH_FAILED_EXECUTABLE;
    std::vector<std::string> argv = {path};
    if (targets.argvForm) {
        // Explicit arguments are the caller's own and go as they are.
        argv.insert(argv.end(), targets.args.begin(), targets.args.end());
    } else {
        argv.insert(argv.end(), targets.files.begin(), targets.files.end());
        argv.insert(argv.end(), targets.urls.begin(), targets.urls.end());
    }
    return spawn_program(argv, team);
}

// Where a signature's program is: a desktop entry or the MIME database's hint.
bool app_file_for(const char* signature, std::string* path) {
    std::string id;
    // Once a signature maps to a desktop entry id, the search for that entry is final and the hint
    // is not consulted.
    if (DesktopEntry::IdForSignature(signature, &id))
        return DesktopEntry::FindById(id, path);
    BMimeType app(signature);
    entry_ref ref;
    return app.GetAppHint(&ref) == B_OK && BPrivate::path_for_ref(ref, path) == B_OK;
}

status_t open_with_desktop(const Targets& targets, team_id* team) {
    std::vector<std::string> items = targets.files;
    items.insert(items.end(), targets.urls.begin(), targets.urls.end());
    // Has to be caught here, because spawn_each would report success for an empty list.
    if (items.empty())
        return B_LAUNCH_FAILED_NO_PREFERRED_APP;
    return spawn_each("xdg-open", items, team);
}

// Tries the running application, the known applications and an installed program, in that order.
// Only then is the signature treated as a file type, with its preferred application and finally
// xdg-open. The depth counts the preferred links followed so far.
status_t launch_signature(const char* signature, const Targets& targets, team_id* team, int depth) {
    if (!BMimeType::IsValid(signature))
        return B_BAD_VALUE;
    if (is_own_signature(signature))
        return deliver_to_app(targets, team);
    if (const Known kind = known_app(signature); kind != Known::None)
        return launch_known(kind, targets, team);
    std::string path;
    if (app_file_for(signature, &path))
        return launch_app_file(path, targets, team);
    std::string id;
    // Reached only when no program was found. A signature that maps to a desktop entry id names an
    // application, so it must not go on to be handled as a file type.
    if (DesktopEntry::IdForSignature(signature, &id))
        return B_LAUNCH_FAILED_APP_NOT_FOUND;

    // A file type: its preferred application, else the desktop's choice.
    char preferred[B_MIME_TYPE_LENGTH];
    if (next_preferred_app(signature, depth, preferred)) {
        const status_t status = launch_signature(preferred, targets, team, depth + 1);
        // Only "not found" moves on to the next choice. Success, B_ALREADY_RUNNING and other
        // errors are final, which avoids opening the same targets twice.
        if (status != B_LAUNCH_FAILED_APP_NOT_FOUND)
            return status;
    }
    // This 18-character prefix marks an application signature and not a document type, so the
    // desktop has no type to choose a handler for.
    if (strncasecmp(signature, "application/x-vnd.", 18) == 0)
        return B_LAUNCH_FAILED_APP_NOT_FOUND;
    return open_with_desktop(targets, team);
}

// Whether the application of signature declares that it opens type: the
// type itself, its supertype, or "super/*".
bool app_supports(const char* signature, const char* type) {
    BMimeType fileType(type);
    BMessage declared;
    if (fileType.InitCheck() != B_OK || BMimeType(signature).GetSupportedTypes(&declared) != B_OK)
        return false;
    const char* supported = nullptr;
    for (int32 i = 0; declared.FindString("types", i, &supported) == B_OK; i++) {
        std::string name = supported;
        if (name.size() > 2 && name.compare(name.size() - 2, 2, "/*") == 0)
            name.resize(name.size() - 2);
        if (BMimeType(name.c_str()).Contains(&fileType))
            return true;
    }
    return false;
}

// The file's own preferred application, honoured only when that application
// declares the file's type: a file's attributes come along from anywhere and
// could name any installed program. A file with no type attribute is taken
// for the type its name gives.
bool own_preferred_app(const std::string& path, BNodeInfo& info, char* signature) {
    char type[B_MIME_TYPE_LENGTH];
    if (info.InitCheck() != B_OK || info.GetPreferredApp(signature) != B_OK)
        return false;
    if (info.GetType(type) == B_OK)
        return app_supports(signature, type);
    BMimeType guessed;
    return BMimeType::GuessMimeType(path.c_str(), &guessed) == B_OK &&
           app_supports(signature, guessed.Type());
}

// The application that opens path: its own preference when honoured, else
// the preference of its type.
bool preferred_app_of(const std::string& path, char* signature) {
    BNode node(path.c_str());
    BNodeInfo info(&node);
    if (own_preferred_app(path, info, signature))
        return true;
    char type[B_MIME_TYPE_LENGTH];
    return info.InitCheck() == B_OK && info.GetType(type) == B_OK &&
           BMimeType(type).GetPreferredApp(signature) == B_OK;
}

// A document or folder: its preferred application, else xdg-open.
status_t launch_document(const std::string& path, const Targets& targets, team_id* team) {
    char signature[B_MIME_TYPE_LENGTH];
    const bool havePreferred = preferred_app_of(path, signature);
    Targets document = targets;
    document.files.insert(document.files.begin(), path);
    document.argvForm = false;
    // The application gets the document (and the message's refs) as refs.
    document.message = nullptr;
    if (havePreferred) {
        const status_t status = launch_signature(signature, document, team, 1);
        if (status != B_LAUNCH_FAILED_APP_NOT_FOUND)
            return status;
    }
    return spawn_each("xdg-open", {path}, team);
}

// The path of a ref and what it names, links followed.
status_t stat_ref(const entry_ref& ref, std::string* path, struct stat* st) {
    if (status_t status = BPrivate::path_for_ref(ref, path); status != B_OK)
        return status;
    // stat follows symbolic links, so the later tests see the target's kind. A dangling link gives
    // B_ENTRY_NOT_FOUND.
    return stat(path->c_str(), st) == 0 ? B_OK : B_ENTRY_NOT_FOUND;
}

status_t launch_ref(const entry_ref* ref, Targets& targets, team_id* team) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::string path;
    struct stat st;
    if (status_t status = stat_ref(*ref, &path, &st); status != B_OK)
        return status;
    if (S_ISDIR(st.st_mode))
        return launch_document(path, targets, team);
    if (is_own_executable(path))
        return deliver_to_app(targets, team);
    // A broken or untrusted application entry fails; other entries are
    // documents.
    DesktopEntry entry;
    if (const status_t status = load_app_entry(path, &entry); status != B_BAD_DATA)
        return status == B_OK ? launch_desktop_entry(entry, targets, team) : status;
    if (is_executable_file(path)) {
        // A program or script handed over as a file runs only once the user
        // says so: it may have come from anywhere.
        const BRoster::ConfirmHook confirm = confirm_hook();
        if (!confirm)
            return B_NOT_ALLOWED;
        if (!confirm(*ref))
            return B_CANCELED;
        return launch_app_file(path, targets, team);
    }
    return launch_document(path, targets, team);
}

bool find_in_path(const char* program, std::string* found) {
    const char* path = std::getenv("PATH");
    std::istringstream in(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(in, dir, ':')) {
        // Empty and relative parts of PATH depend on the current directory and are skipped: from
        // ":bin:/usr/bin" only /usr/bin is searched.
        if (dir.empty() || dir[0] != '/')
            continue;
        const std::string candidate = dir + "/" + program;
        if (is_executable_file(candidate)) {
            *found = candidate;
            return true;
        }
    }
    return false;
}

// Follows the order of launch_signature, so the answer matches what a launch would try first.
// Here, however, the result of a preferred application is returned as it is, without a further
// fallback.
status_t find_app(const char* signature, entry_ref* app, int depth) {
    if (!BMimeType::IsValid(signature))
        return B_BAD_VALUE;
    std::string path;
    if (is_own_signature(signature)) {
        char self[B_PATH_NAME_LENGTH];
        // readlink adds no terminator, so one byte of the buffer is held back for the one written
        // below.
        const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length <= 0)
            return B_LAUNCH_FAILED_APP_NOT_FOUND;
        self[length] = '\0';
        return get_ref_for_path(self, app);
    }
    if (const Known kind = known_app(signature); kind != Known::None) {
        // A known application is represented by the tool that serves it, so this returns the xdg
        // program's own file.
        if (!find_in_path(kind == Known::Mail ? "xdg-email" : "xdg-open", &path))
            return B_LAUNCH_FAILED_APP_NOT_FOUND;
        return get_ref_for_path(path.c_str(), app);
    }
    if (app_file_for(signature, &path))
        return get_ref_for_path(path.c_str(), app);
    char preferred[B_MIME_TYPE_LENGTH];
    if (next_preferred_app(signature, depth, preferred))
        return find_app(preferred, app, depth + 1);
    std::string id;
    // Tells an application that is not installed apart from a file type for which nobody has set
    // an application.
    if (DesktopEntry::IdForSignature(signature, &id) ||
        strncasecmp(signature, "application/x-vnd.", 18) == 0)
        return B_LAUNCH_FAILED_APP_NOT_FOUND;
    return B_LAUNCH_FAILED_NO_PREFERRED_APP;
}

// Walks the list from newest to oldest and adds the entries that pass each filter. A null ofType
// or ofApp switches that filter off, and an invalid ofType adds nothing.
void get_recent(const BPrivate::RecentList& list, BMessage* refList, int32 maxCount,
                const char* ofType, const char* ofApp, bool folders) {
    if (refList == nullptr || maxCount <= 0)
        return;
    BMimeType wanted;
    if (ofType != nullptr && wanted.SetTo(ofType) != B_OK)
        return;
    // Counts only accepted entries: with maxCount 5, skipped ones use up no places and older
    // matches move up.
    int32 added = 0;
    for (const BPrivate::RecentList::Item& item : list.Items()) {
        if (added >= maxCount)
            break;
        if (ofApp != nullptr && strcasecmp(item.app.c_str(), ofApp) != 0)
            continue;
        struct stat st;
        // Entries that have vanished, or are no longer the wanted kind, are left out of the answer
        // but stay in the stored list.
        if (stat(item.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) != folders)
            continue;
        if (ofType != nullptr) {
            BNode node(item.path.c_str());
            BNodeInfo info(&node);
            char type[B_MIME_TYPE_LENGTH];
            BMimeType found;
            // Contains also accepts a supertype, so a wanted "text" matches a file of type
            // "text/plain".
            if (info.GetType(type) != B_OK || found.SetTo(type) != B_OK || !wanted.Contains(&found))
                continue;
        }
        entry_ref ref;
        if (get_ref_for_path(item.path.c_str(), &ref) != B_OK)
            continue;
        refList->AddRef("refs", &ref);
        added++;
    }
}

// The callers return nothing, so an unusable ref or signature is dropped silently. A null
// signature is allowed and gets stored as an empty string.
void add_recent(BPrivate::RecentList& list, const entry_ref* ref, const char* appSig) {
    std::string path;
    if (ref == nullptr || BPrivate::path_for_ref(*ref, &path) != B_OK)
        return;
    if (appSig != nullptr && !BMimeType::IsValid(appSig))
        return;
    list.Add(path, appSig);
}

} // namespace

const BRoster* be_roster = &sRoster;

BRoster::BRoster() = default;

BRoster::~BRoster() = default;

// Other processes are not looked up: true means that this very application has the signature.
bool BRoster::IsRunning(const char* signature) const {
    return is_own_signature(signature);
}

bool BRoster::IsRunning(const entry_ref* ref) const {
    std::string path;
    return ref != nullptr && BPrivate::path_for_ref(*ref, &path) == B_OK && is_own_executable(path);
}

team_id BRoster::TeamFor(const char* signature) const {
    // IsRunning is true only for this process, so the current team is the only one that can be
    // returned.
    return IsRunning(signature) ? current_team() : B_BAD_TEAM_ID;
}

team_id BRoster::TeamFor(const entry_ref* ref) const {
    return IsRunning(ref) ? current_team() : B_BAD_TEAM_ID;
}

status_t BRoster::GetAppInfo(const char* signature, app_info* info) const {
    if (info == nullptr || signature == nullptr)
        return B_BAD_VALUE;
    // This check also protects the call below, since IsRunning is true only while be_app is set.
    if (!IsRunning(signature))
        return B_ERROR;
    return be_app->GetAppInfo(info);
}

status_t BRoster::GetAppInfo(const entry_ref* ref, app_info* info) const {
    if (info == nullptr || ref == nullptr)
        return B_BAD_VALUE;
    if (!IsRunning(ref))
        return B_ERROR;
    return be_app->GetAppInfo(info);
}

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const {
    if (info == nullptr)
        return B_BAD_VALUE;
    if (be_app == nullptr || team != current_team())
        return B_BAD_TEAM_ID;
    return be_app->GetAppInfo(info);
}

status_t BRoster::FindApp(const char* mimeType, entry_ref* app) const {
    if (mimeType == nullptr || app == nullptr)
        return B_BAD_VALUE;
    return find_app(mimeType, app, 0);
}

status_t BRoster::FindApp(const entry_ref* ref, entry_ref* app) const {
    if (ref == nullptr || app == nullptr)
        return B_BAD_VALUE;
    std::string path;
    struct stat st;
    if (status_t status = stat_ref(*ref, &path, &st); status != B_OK)
        return status;
    if (!S_ISDIR(st.st_mode) &&
        (is_own_executable(path) || is_executable_file(path) || is_desktop_file(path))) {
        *app = *ref;
        return B_OK;
    }
    BNode node(path.c_str());
    BNodeInfo info(&node);
    char signature[B_MIME_TYPE_LENGTH];
    if (own_preferred_app(path, info, signature))
        return find_app(signature, app, 0);
    char type[B_MIME_TYPE_LENGTH];
    if (info.InitCheck() == B_OK && info.GetType(type) == B_OK) {
        const status_t status = find_app(type, app, 0);
        if (status == B_OK || !S_ISDIR(st.st_mode))
            return status;
    }
    return find_app(B_TRACKER_APP_SIGNATURE, app, 0);
}

status_t BRoster::Launch(const char* mimeType, BMessage* initialMessage, team_id* appTeam) const {
    if (mimeType == nullptr)
        return B_BAD_VALUE;
    Targets targets;
    // The message is kept for delivery to be_app, while its refs and URLs are also copied into the
    // targets for programs that take arguments. The pointer is used only during this call.
    targets.message = initialMessage;
    if (status_t status = add_refs(initialMessage, &targets); status != B_OK)
        return status;
    return launch_signature(mimeType, targets, appTeam, 0);
}

status_t BRoster::Launch(const char* mimeType, int argc, const char* const* args,
                         team_id* appTeam) const {
    if (mimeType == nullptr)
        return B_BAD_VALUE;
    Targets targets;
    // The kind decides how strictly arguments are read: known applications refuse anything that is
    // not a file, a URL or a mail field. The null check above must come first because known_app
    // reads the string.
    if (status_t status = add_args(argc, args, known_app(mimeType), &targets); status != B_OK)
        return status;
    return launch_signature(mimeType, targets, appTeam, 0);
}

status_t BRoster::Launch(const entry_ref* ref, const BMessage* initialMessage,
                         team_id* appTeam) const {
    Targets targets;
    targets.message = initialMessage;
    if (status_t status = add_refs(initialMessage, &targets); status != B_OK)
        return status;
    // A null ref is rejected in there, after the message has been checked.
    return launch_ref(ref, targets, appTeam);
}

status_t BRoster::Launch(const entry_ref* ref, int argc, const char* const* args,
                         team_id* appTeam) const {
    Targets targets;
    // A ref is not matched against the known applications, so arguments of any form are accepted
    // and reach a started program unchanged. If the ref turns out to be a document, only the files
    // and URLs among them are used.
    if (status_t status = add_args(argc, args, Known::None, &targets); status != B_OK)
        return status;
    return launch_ref(ref, targets, appTeam);
}

void BRoster::SetConfirmHook(ConfirmHook hook) const {
    ConfirmHookHolder& holder = confirm_holder();
    std::lock_guard<std::mutex> lock(holder.lock);
    holder.hook = std::move(hook);
}

status_t BRoster::StartWatching(BMessenger target, uint32 eventMask) const {
    if (!target.IsValid())
        return B_BAD_VALUE;
    if ((eventMask & B_REQUEST_QUIT) == 0) {
        // Nothing left to watch for this target.
        StopWatching(target);
        return B_OK;
    }
    QuitWatchers& watchers = quit_watchers();
    std::lock_guard<std::mutex> lock(watchers.lock);
    // Targets that are gone are dropped here, so the list stays short.
    std::erase_if(watchers.targets, [](const BMessenger& other) { return !other.IsValid(); });
    if (std::find(watchers.targets.begin(), watchers.targets.end(), target) ==
        watchers.targets.end())
        watchers.targets.push_back(target);
    return B_OK;
}

status_t BRoster::StopWatching(BMessenger target) const {
    QuitWatchers& watchers = quit_watchers();
    std::lock_guard<std::mutex> lock(watchers.lock);
    const auto found = std::find(watchers.targets.begin(), watchers.targets.end(), target);
    if (found == watchers.targets.end())
        return B_BAD_VALUE;
    watchers.targets.erase(found);
    return B_OK;
}

void BRoster::AddToRecentFolders(const entry_ref* folder, const char* appSig) const {
    add_recent(recent_folders(), folder, appSig);
}

void BRoster::GetRecentFolders(BMessage* refList, int32 maxCount, const char* ofApp) const {
    // The last argument keeps only paths that are folders at this moment; the null before ofApp
    // means no type filter.
    get_recent(recent_folders(), refList, maxCount, nullptr, ofApp, true);
}

void BRoster::AddToRecentDocuments(const entry_ref* document, const char* appSig) const {
    add_recent(recent_documents(), document, appSig);
}

void BRoster::GetRecentDocuments(BMessage* refList, int32 maxCount, const char* ofType,
                                 const char* ofApp) const {
    // Here the last argument leaves folders out, even if a stored path has become one since it was
    // added.
    get_recent(recent_documents(), refList, maxCount, ofType, ofApp, false);
}
