// The commands the panes handle or send.
//
// The open and select requests are shared with the browser window, which
// defines them with its own commands; they are repeated in the comments
// below so that a pane's reader sees every field it relies on.
#pragma once

#include <BrowserCommands.h>
#include <SupportDefs.h>

// Switch the switchable pane's kind: int32 "pane_type".
constexpr uint32 K_SET_PANE_TYPE = 'pipo';
// View settings of the switchable pane: int32 "opcode" (0 save, the default;
// 1 restore), BMessage "setting" for a restore.
constexpr uint32 K_VIEW_PREFS = 'kPrf';
constexpr int32 K_VIEW_PREFS_SAVE = 0;
constexpr int32 K_VIEW_PREFS_RESTORE = 1;

// From BrowserCommands.h:
//   K_SELECT 'kSlc': entry_ref "refs", bool "content" (from the dual pane's
//     contents);
//   K_OPEN 'kOpn': entry_ref "refs";
//   K_OPEN_REQUESTED 'kFbl': entry_ref "refs", bool "content";
//   K_FOLDER_UNREADABLE 'kUnr': entry_ref "refs", int32 "error" (sent by a
//     list to its target when a folder cannot be listed).
static_assert(K_SELECT == 'kSlc' && K_OPEN == 'kOpn' && K_OPEN_REQUESTED == 'kFbl' &&
              K_FOLDER_UNREADABLE == 'kUnr');
