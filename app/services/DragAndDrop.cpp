#include "DragAndDrop.h"

#include <AppDefs.h>
#include <Directory.h>
#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TypeConstants.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "KActualEntry.h"
#include "KDropStarters.h"
#include "KEncapsuledEntry.h"
#include "KPureEntry.h"

namespace {

constexpr float kPopUpFontSize = 10;
// Names a link may take before the drop gives up: "name", "name link",
// "name link 2" ... "name link 999".
constexpr int32 kLinkNames = 1000;

// Every value of an int32 field OR-ed together; `absent` when there is none.
int32 combined_actions(const BMessage& message, int32 absent) {
    int32 value = 0;
    if (message.FindInt32("actions", 0, &value) != B_OK)
        return absent;
    int32 all = 0;
    for (int32 i = 0; message.FindInt32("actions", i, &value) == B_OK; i++)
        all |= value;
    return all;
}

// An entry of a real local file system (not a file opened as a volume).
bool is_local(KPureEntry* entry) {
    auto* local = dynamic_cast<KActualEntry*>(entry);
    return local != nullptr && !local->IsRoot();
}

bool is_local_folder(KPureEntry* entry) {
    return is_local(entry) && entry->IsDirectory();
}

// Where an entry lies, links in its folders resolved; the entry itself is
// resolved only when `resolveLeaf` (a dropped link is the link, a target
// folder reached through a link is the folder).
std::string where_on_disk(KPureEntry* entry, bool resolveLeaf) {
    const char* path = entry->Path();
    if (path == nullptr || path[0] == '\0')
        return "";
    std::error_code error;
    const std::filesystem::path lexical(path);
    if (resolveLeaf || !lexical.has_parent_path()) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(lexical, error);
        return error ? lexical.lexically_normal().string() : resolved.string();
    }
    const std::filesystem::path parent =
        std::filesystem::weakly_canonical(lexical.parent_path(), error);
    const std::filesystem::path base = error ? lexical.parent_path().lexically_normal() : parent;
    return (base / lexical.filename()).string();
}

// True when target is dropped itself or lies inside it, at any depth.
bool lies_within(KPureEntry* target, KPureEntry* dropped, const node_ref& targetNode,
                 const entry_ref& droppedRef) {
    std::string outer;
    std::string inner;
    if (is_local(target) && is_local(dropped)) {
        outer = where_on_disk(dropped, false);
        inner = where_on_disk(target, true);
    } else if (targetNode.device == droppedRef.device) {
        // One virtual volume: its paths are the volume's own.
        outer = dropped->Path() != nullptr ? dropped->Path() : "";
        inner = target->Path() != nullptr ? target->Path() : "";
    }
    if (outer.empty() || inner.empty())
        return false;
    if (inner == outer)
        return true;
    const std::string prefix = outer.back() == '/' ? outer : outer + "/";
    return inner.compare(0, prefix.size(), prefix) == 0;
}

// The pop-up's choice: a K_DROP_ bit, or -1 when dismissed or cancelled.
int32 ask_action(int32 allowed, BPoint where) {
    auto menu = std::make_unique<BPopUpMenu>("action", false, false, B_ITEMS_IN_COLUMN);
    menu->SetFontSize(kPopUpFontSize);
    struct Choice {
        const char* label;
        int32 command;
    };
    const Choice choices[] = {
        {"Create Link Here", K_DROP_LINK}, {"Move Here", K_DROP_MOVE}, {"Copy Here", K_DROP_COPY}};
    for (const Choice& choice : choices) {
        if ((allowed & choice.command) != 0)
            menu->AddItem(new BMenuItem(choice.label, new BMessage(choice.command)));
    }
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("Cancel", new BMessage(static_cast<uint32>(0))));
    BMenuItem* chosen = menu->Go(where, false, true);
    if (chosen == nullptr || chosen->Message() == nullptr || chosen->Message()->what == 0)
        return -1;
    return static_cast<int32>(chosen->Message()->what);
}

// A symbolic link in the folder to each of the refs, under the entry's name
// or, when that is taken, "name link", "name link 2" and on; nothing in the
// way is ever replaced. The first failure is answered; the other links are
// still made.
status_t make_links(const BMessage& refs, const entry_ref& folderRef) {
    BDirectory folder(&folderRef);
    if (folder.InitCheck() != B_OK)
        return folder.InitCheck();
    status_t result = B_OK;
    entry_ref ref;
    for (int32 i = 0; refs.FindRef("refs", i, &ref) == B_OK; i++) {
        std::string to;
        status_t status = BPrivate::path_for_ref(ref, &to);
        if (status == B_OK) {
            status = B_FILE_EXISTS;
            for (int32 attempt = 0; status == B_FILE_EXISTS && attempt < kLinkNames; attempt++) {
                std::string name = ref.name;
                if (attempt > 0)
                    name += " link";
                if (attempt > 1)
                    name += " " + std::to_string(attempt);
                status = folder.CreateSymLink(name.c_str(), to.c_str(), nullptr);
            }
        }
        if (status != B_OK && result == B_OK)
            result = status;
    }
    return result;
}

} // namespace

status_t init_drag_and_drop_message(BMessage* drag, BMessage* originatorData) {
    if (drag == nullptr)
        return B_BAD_VALUE;
    drag->what = B_SIMPLE_DATA;
    drag->AddInt32("be:actions", B_COPY_TARGET);
    drag->AddInt32("be:actions", B_TRASH_TARGET);
    drag->AddString("be:actionspecifier", "create link here");
    drag->AddString("be:actionspecifier", "copy here");
    drag->AddString("be:actionspecifier", "move here");
    drag->AddString("be:types", B_FILE_MIME_TYPE);
    drag->AddString("be:clip_name", " ");
    drag->AddString("corvane:sign", "");
    if (originatorData != nullptr)
        drag->AddMessage("be:originator-data", originatorData);
    return B_OK;
}

status_t received_simple_data(BMessage* drop, entry_ref* target, drop_outcome* outcome,
                              drop_kind kind) {
    if (target == nullptr)
        return B_ENTRY_NOT_FOUND;
    KEncapsuledEntry holder(target);
    if (holder.Entry() == nullptr || !holder.Entry()->Exists())
        return B_ENTRY_NOT_FOUND;
    return received_simple_data(drop, holder.Entry(), outcome, kind);
}

status_t received_simple_data(BMessage* drop, KPureEntry* target, drop_outcome* outcome,
                              drop_kind kind) {
    drop_outcome local;
    drop_outcome& result = outcome != nullptr ? *outcome : local;
    result = drop_outcome();
    if (target == nullptr || drop == nullptr)
        return B_ENTRY_NOT_FOUND;
    const char* field = nullptr;
    type_code type = 0;
    if (drop->GetInfo(B_REF_TYPE, 0, &field, &type) != B_OK || field == nullptr)
        return B_ENTRY_NOT_FOUND;
    // The field's name outlives changes to the message: it is copied.
    const std::string refsField = field;

    node_ref targetNode;
    entry_ref targetRef;
    if (target->GetNodeRef(&targetNode) != B_OK)
        targetNode = node_ref();
    if (target->GetRef(&targetRef) != B_OK)
        targetRef = entry_ref();
    const bool targetLocal = is_local_folder(target);

    const int32 permitted = combined_actions(*drop, K_DROP_ALL);
    int32 allowed = permitted;
    bool accepted = false;
    bool refused = false;
    int32 usable = 0;
    BMessage refs(B_REFS_RECEIVED);
    entry_ref ref;
    for (int32 i = 0; drop->FindRef(refsField.c_str(), i, &ref) == B_OK; i++) {
        if (!BPrivate::is_valid_leaf_name(ref.name)) {
            result.skipped++;
            continue;
        }
        // Already in the target folder, or the target itself.
        if (ref.device == targetNode.device &&
            (ref.directory == targetNode.node ||
             (ref.directory == targetRef.directory && targetRef.name != nullptr &&
              strcmp(ref.name, targetRef.name) == 0))) {
            refused = true;
            break;
        }
        KEncapsuledEntry entry(&ref);
        if (entry.Entry() == nullptr || !entry.Entry()->Exists()) {
            result.skipped++;
            continue;
        }
        usable++;
        if (lies_within(target, entry.Entry(), targetNode, ref)) {
            refused = true;
            break;
        }
        BMessage reply;
        if (target->CanAcceptEntry(entry.Entry(), &reply) != B_OK) {
            result.skipped++;
            continue;
        }
        int32 answer = combined_actions(reply, 0);
        const bool bothLocal = targetLocal && is_local(entry.Entry());
        // The move window moves between local file systems too; only a
        // paste asks it to (a drag there copies).
        if (kind == K_DROP_PASTED && bothLocal && (answer & K_DROP_COPY) != 0)
            answer |= K_DROP_MOVE;
        // Links are made on local file systems only.
        if (!bothLocal)
            answer &= ~K_DROP_LINK;
        refs.AddRef("refs", &ref);
        result.entries++;
        allowed &= answer;
        accepted = allowed != 0;
        if (!accepted)
            break;
    }
    if (refused) {
        result.entries = 0;
        return B_CANCELED;
    }
    if (usable == 0)
        return B_ENTRY_NOT_FOUND;
    if (!accepted) {
        result.entries = 0;
        return B_CANCELED;
    }

    const uint32 keys = modifiers();
    bool interactive = true;
    if (drop->FindBool("corvane:interactif", &interactive) != B_OK)
        interactive = true;
    if ((keys & (B_CONTROL_KEY | B_OPTION_KEY)) != 0 && interactive) {
        BPoint where;
        if (drop->WasDropped())
            where = drop->DropPoint();
        else
            get_mouse(&where, nullptr);
        const int32 chosen = ask_action(allowed, where);
        if (chosen < 0) {
            result.entries = 0;
            return -1;
        }
        allowed = chosen;
    } else if ((keys & B_OPTION_KEY) != 0 && (allowed & K_DROP_MOVE) != 0) {
        // Option asks for a copy: never a move, and a copy only where one is
        // permitted.
        allowed &= ~K_DROP_MOVE;
        if ((allowed & K_DROP_COPY) == 0) {
            result.entries = 0;
            return B_CANCELED;
        }
    }

    if ((allowed & K_DROP_MOVE) != 0) {
        result.action = K_DROP_MOVE;
        return KDropStarters::StartMove(refs, target);
    }
    if ((allowed & K_DROP_COPY) != 0) {
        result.action = K_DROP_COPY;
        result.originalsStay = kind == K_DROP_PASTED && (permitted & K_DROP_MOVE) != 0;
        return KDropStarters::StartCopy(refs, target);
    }
    if ((allowed & K_DROP_LAUNCH) != 0) {
        result.action = K_DROP_LAUNCH;
        return KDropStarters::Launch(targetRef, refs);
    }
    if ((allowed & K_DROP_LINK) != 0) {
        result.action = K_DROP_LINK;
        return make_links(refs, targetRef);
    }
    result.entries = 0;
    return B_UNSUPPORTED;
}
