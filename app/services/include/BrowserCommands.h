// The commands of the browser window: what its menus, panes and the other
// windows of the program send it.
//
// One header for all of them, because the panes (which send open and select
// requests up to their window) and the window (which routes them) must agree
// on every value, and a constant defined twice would not compile.
#pragma once

#include <SupportDefs.h>

// Open requests: entry_ref "refs" (else the current pane's selection), string
// "target:mimetype", bool "force".
constexpr uint32 K_OPEN = 'kOpn';
// An open request from a pane that opens folders itself: a folder is answered
// with K_OPEN instead of shown.
constexpr uint32 K_OPEN_REQUESTED = 'kFbl';
// Show a folder: entry_ref "refs", else string "path".
constexpr uint32 K_SET_ENTRY = 'kSet';
// The selection changed: entry_ref "refs" is the entry to describe.
constexpr uint32 K_SELECT = 'kSlc';
// A pane could not list a folder (the one it shows, or one opened in place):
// entry_ref "refs" is the folder, int32 "error" the reason.
constexpr uint32 K_FOLDER_UNREADABLE = 'kUnr';
// A drop on a pane started nothing: int32 "error" (the drop's status),
// entry_ref "refs" the entry it was dropped on when there was one.
constexpr uint32 K_DROP_FAILED = 'kDrF';
// Switch panes: int32 "index"; pointer "source" is the menu item to mark.
constexpr uint32 K_SELECT_PANE = 'kSCP';
// Save the window settings.
constexpr uint32 K_SAVE_PREFS = 'kSPf';
// Commands: int32 "opcode", else int32 "action".
constexpr uint32 K_ACTION = 'kAct';
// Run the add-on named by entry_ref "refs" over the current selection.
constexpr uint32 K_INVOKE_TRACKER_ADDON = 'kITA';
constexpr uint32 K_MAIL_DEVELOPER = 'kMeL';
constexpr uint32 K_OPEN_HOME_PAGE = 'kWeB';

// Values of K_ACTION's "action".
constexpr int32 K_ACTION_NEW = 9;
constexpr int32 K_ACTION_OPEN = 10;
constexpr int32 K_ACTION_SELECT_NEXT = 13;
constexpr int32 K_ACTION_SELECT_PREVIOUS = 14;
// Values of K_ACTION's "opcode".
constexpr int32 K_MOVE_TO_TRASH = 'kTrh';
constexpr int32 K_EMPTY_TRASH = 'kEpt';
constexpr int32 K_BEGIN_SLIDE_SHOW = 'kBSS';

// Signatures the window routes by.
inline constexpr const char K_CORVANE_SIGNATURE[] = "application/x-vnd.QZPV-Corvane-beta";
inline constexpr const char K_TRACKER_SIGNATURE[] = "application/x-vnd.Be-TRAK";

// Where "Mail Developer…" writes and "Open CorVane Home Page…" goes.
inline constexpr const char K_DEVELOPER_ADDRESS[] = "developer@corvane.org";
inline constexpr const char K_HOME_PAGE_URL[] = "https://corvane.org/";
inline constexpr const char K_INFO_ADDON_SIGNATURE[] = "application/x-vnd.QZPV-Scrutel-Addon";
inline constexpr const char K_DIRECTORY_MIME_TYPE[] = "application/x-vnd.Be-directory";
inline constexpr const char K_FTP_MIME_TYPE[] = "application/x-vnd.Be-Ftp";
