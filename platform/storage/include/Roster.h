// BRoster: starts applications and keeps the recent folders and documents.
//
// Only this process takes part in messaging, so the roster knows one running
// application: be_app. Everything else is started as a Linux program. A
// signature is a key into a fixed table of the desktop's counterparts (the
// file manager, mail, web browser and text editor through xdg-open and
// xdg-email), into the desktop entries ("application/x-vnd.desktop-<id>") or
// into the MIME database (preferred application, application hint); it is
// never taken as a command or a path. Programs start with posix_spawn, never
// through a shell, with stdin from /dev/null, in a session of their own, and
// are reaped when they end; watchers hear how each one ended, so a program
// that fails after it started is not taken for a success. Arguments that a program could read as
// options are refused: files are passed as absolute paths, URLs must have a scheme.
//
// The argc/args forms take a main()-style vector: args[0] names the program
// and is not passed on.
#pragma once

#include <Application.h>
#include <Messenger.h>
#include <Mime.h>
#include <StorageDefs.h>

#include <functional>

class BMessage;
struct entry_ref;

// What BRoster::StartWatching can watch: the end of the programs the roster
// started.
enum : uint32 {
    B_REQUEST_QUIT = 0x00000002,
};

// Sent to the watchers when a program the roster started has ended: int32
// "be:team" (the team its launch gave) and int32 "be:exit_status" (its exit
// code, or 128 + the number of the signal that ended it).
constexpr uint32 B_SOME_APP_QUIT = 'BRAQ';

// Well-known signatures.
#define B_TRACKER_APP_SIGNATURE "application/x-vnd.Be-TRAK"
#define B_MAIL_APP_SIGNATURE "application/x-vnd.Be-MAIL"
#define B_WEB_BROWSER_APP_SIGNATURE "application/x-vnd.Be-NPOS"
#define B_TEXT_EDITOR_APP_SIGNATURE "application/x-vnd.Be-STEE"

class BRoster {
public:
    BRoster();
    ~BRoster();

    // Running applications: be_app is the only one known.
    bool IsRunning(const char* signature) const;
    bool IsRunning(const entry_ref* ref) const;
    team_id TeamFor(const char* signature) const;
    team_id TeamFor(const entry_ref* ref) const;
    // B_ERROR when that application is not running.
    status_t GetAppInfo(const char* signature, app_info* info) const;
    status_t GetAppInfo(const entry_ref* ref, app_info* info) const;
    status_t GetRunningAppInfo(team_id team, app_info* info) const;

    // The application file for a signature or type, and the one that opens a
    // file. B_LAUNCH_FAILED_APP_NOT_FOUND or B_LAUNCH_FAILED_NO_PREFERRED_APP
    // when none is known.
    status_t FindApp(const char* mimeType, entry_ref* app) const;
    status_t FindApp(const entry_ref* ref, entry_ref* app) const;

    // Launching. mimeType is an application signature or a file type (whose
    // preferred application is started, else xdg-open opens the message's
    // "refs"). Launching be_app's own signature hands the message to be_app
    // and answers B_ALREADY_RUNNING. team gets the new process's id.
    status_t Launch(const char* mimeType, BMessage* initialMessage = NULL,
                    team_id* appTeam = NULL) const;
    status_t Launch(const char* mimeType, int argc, const char* const* args,
                    team_id* appTeam = NULL) const;
    // A ref: an executable file runs with the arguments (for the message form:
    // the paths of its "refs") once the confirm hook says yes (B_NOT_ALLOWED
    // with no hook, B_CANCELED when it says no). A desktop entry (a
    // ".desktop" file, never a file merely typed as one) runs its Exec line
    // with the files when it lies in the desktop's application folders or is
    // executable and the user's own, else B_NOT_ALLOWED. A folder or any
    // other file opens with its preferred application (the file's own only
    // when that application supports the file's type), else xdg-open.
    status_t Launch(const entry_ref* ref, const BMessage* initialMessage = NULL,
                    team_id* appTeam = NULL) const;
    status_t Launch(const entry_ref* ref, int argc, const char* const* args,
                    team_id* appTeam = NULL) const;

    // Asked before a program file that Launch(const entry_ref*) is handed
    // runs; true lets it run. Called on the launching thread, outside any
    // lock of the roster. An empty hook removes it: nothing such runs then.
    using ConfirmHook = std::function<bool(const entry_ref& program)>;
    void SetConfirmHook(ConfirmHook hook) const;

    // Watching: target gets B_SOME_APP_QUIT for every program the roster
    // starts from then on, until StopWatching. A target is kept once however
    // often it is given. B_BAD_VALUE for an invalid target, or for
    // StopWatching of a target not watching.
    status_t StartWatching(BMessenger target, uint32 eventMask = B_REQUEST_QUIT) const;
    status_t StopWatching(BMessenger target) const;

    // Recent folders and documents: newest first, no duplicates, bounded.
    // Refs of entries that no longer exist are left out. The lists are fields
    // "refs" of refList.
    void AddToRecentFolders(const entry_ref* folder, const char* appSig = NULL) const;
    void GetRecentFolders(BMessage* refList, int32 maxCount, const char* ofApp = NULL) const;
    void AddToRecentDocuments(const entry_ref* document, const char* appSig = NULL) const;
    void GetRecentDocuments(BMessage* refList, int32 maxCount, const char* ofType = NULL,
                            const char* ofApp = NULL) const;
};

// The roster of this process.
extern const BRoster* be_roster;
