// The drag-and-drop and clipboard glue that every drag source, drop target
// and paste of the browser shares.
//
// init_drag_and_drop_message makes a pane's drag one that other programs can
// answer with a copy, move or trash request. received_simple_data decides
// what a drop, a paste or a completed drag does to a target entry: it keeps
// the dropped entries that the target accepts, narrows the permitted actions
// ("actions", bits below) to what every one of them allows, asks through the
// "action" pop-up when Control or Option is held, and then starts a move or
// a copy window, launches the target application, or makes links. The
// clipboard holds the same refs-and-"actions" form as a drop (3 after a cut,
// 2 after a copy), so a paste is handled like a drop.
//
// Drops and clipboards come from anyone: a ref with an unusable name, or one
// that resolves to nothing, is left out, and a drop that names no usable
// entry starts nothing. A drop onto a dropped entry, into the folder that
// holds one, or onto any folder inside a dropped folder is cancelled whole.
#pragma once

#include <SupportDefs.h>

class BMessage;
class KPureEntry;
struct entry_ref;

// Drop action bits: the int32 field "actions" of drops, pastes and
// KPureEntry::CanAcceptEntry answers (every value of the field counts). A
// drop without "actions" permits K_DROP_ALL.
constexpr int32 K_DROP_MOVE = 1;   // move into the target folder
constexpr int32 K_DROP_COPY = 2;   // copy into the target folder
constexpr int32 K_DROP_LAUNCH = 4; // open with the target application
constexpr int32 K_DROP_LINK = 8;   // symbolic links in the target folder
constexpr int32 K_DROP_ALL = 31;

// The originator data of a list's drag: int32 "corvane:indexes" and
// entry_ref "refs" per dragged entry.
constexpr uint32 K_DRAG_ENTRIES = 'QZPV';

// How the drop came. A paste of a cut moves even across local file systems
// (the move window copies, checks and removes there), where a drag between
// them copies, as on every desktop.
enum drop_kind { K_DROP_DRAGGED, K_DROP_PASTED };

// What a drop did, for what the caller tells the user.
struct drop_outcome {
    int32 action = 0;           // the K_DROP_ bit carried out, 0 when nothing started
    int32 entries = 0;          // entries handed on
    int32 skipped = 0;          // dropped refs left out: unusable, gone, or refused
    bool originalsStay = false; // a pasted cut the target could only copy
};

// Fills a drag message (what, negotiation fields, "corvane:sign", and a copy
// of originatorData as "be:originator-data"); the caller's fields stay.
// B_BAD_VALUE without a message.
status_t init_drag_and_drop_message(BMessage* drag, BMessage* originatorData);

// Neither call takes the message or the target. Results: B_ENTRY_NOT_FOUND
// without a target, without a ref field, or when no dropped ref names an
// entry; B_CANCELED when the target accepts none of them, for a drop onto
// itself (see above), or when no action is left; -1 when the pop-up is
// dismissed or "Cancel" chosen; B_UNSUPPORTED when what is left is nothing
// this program does; else the status of the started window, of the launch,
// or of making the links.
status_t received_simple_data(BMessage* drop, KPureEntry* target, drop_outcome* outcome = nullptr,
                              drop_kind kind = K_DROP_DRAGGED);
// The target ref resolves through the roster (held for the call);
// B_ENTRY_NOT_FOUND when it names nothing.
status_t received_simple_data(BMessage* drop, entry_ref* target, drop_outcome* outcome = nullptr,
                              drop_kind kind = K_DROP_DRAGGED);
