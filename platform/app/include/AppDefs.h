// Message codes of the application kit and the kinds of scripting specifiers.
//
// The four-character codes are the platform's; mouse, key and window codes
// belong to the interface kit and are defined there.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
    // Application life.
    B_QUIT_REQUESTED = '_QRQ',
    B_ABOUT_REQUESTED = '_ABR',
    B_ARGV_RECEIVED = '_ARG',
    B_REFS_RECEIVED = '_RRC',
    B_READY_TO_RUN = '_RTR',
    B_APP_ACTIVATED = '_ACT',
    B_PULSE = '_PUL',
    B_CANCEL = '_CNC',
    B_SAVE_REQUESTED = '_SAV',

    // Data and replies.
    B_SIMPLE_DATA = 'DATA',
    B_MIME_DATA = 'MIME',
    B_ARCHIVED_OBJECT = 'ARCV',
    B_MESSAGE_NOT_UNDERSTOOD = '_MNU',
    B_NO_REPLY = '_NRP',
    B_REPLY = '_RPL',
    B_NODE_MONITOR = 'NDMN',
    B_QUERY_UPDATE = 'QUPD',

    // Editing.
    B_CUT = 'CCUT',
    B_COPY = 'COPY',
    B_PASTE = 'PSTE',
    B_SELECT_ALL = 'SALL',
    B_UNDO = 'UNDO',
    B_REDO = 'REDO',

    // Notices.
    B_CLIPBOARD_CHANGED = 'CLCH',
    B_OBSERVER_NOTICE_CHANGE = 'NTCH',

    // Replies of a drag's destination (negotiated drag and drop).
    B_COPY_TARGET = 'DDCP',
    B_MOVE_TARGET = 'DDMV',
    B_TRASH_TARGET = 'DDRM',
    B_LINK_TARGET = 'DDLN',

    // Scripting.
    B_SET_PROPERTY = 'PSET',
    B_GET_PROPERTY = 'PGET',
    B_CREATE_PROPERTY = 'PCRT',
    B_DELETE_PROPERTY = 'PDEL',
    B_COUNT_PROPERTIES = 'PCNT',
    B_EXECUTE_PROPERTY = 'PEXE',
    B_GET_SUPPORTED_SUITES = 'SUIT',
};

// Kinds of scripting specifiers.
enum {
    B_NO_SPECIFIER = 0,
    B_DIRECT_SPECIFIER = 1,
    B_INDEX_SPECIFIER = 2,
    B_REVERSE_INDEX_SPECIFIER = 3,
    B_RANGE_SPECIFIER = 4,
    B_REVERSE_RANGE_SPECIFIER = 5,
    B_NAME_SPECIFIER = 6,
    B_ID_SPECIFIER = 7,

    B_SPECIFIERS_END = 128,
};

// Field names of observer notices (BHandler::SendNotices).
#define B_OBSERVE_WHAT_CHANGE "be:observe_change_what"
#define B_OBSERVE_ORIGINAL_WHAT "be:observe_orig_what"
// The "what" of StartWatchingAll: every notice.
constexpr uint32 B_OBSERVER_OBSERVE_ALL = 0xffffffff;
