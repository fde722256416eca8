// KNodeMonitorParser: decodes B_NODE_MONITOR messages into four hooks.
//
// A mix-in of the views that follow a folder. A created entry names its
// holder, the folder-like entry whose listing shows it: the message's own
// "holder" ref when the program sent it for a virtual volume, else the folder
// found on disk from "device" and "directory" (an empty ref when that fails).
#pragma once

#include <EntryRef.h>
#include <SupportDefs.h>

#include <vector>

class BMessage;

class KNodeMonitorParser {
public:
    virtual ~KNodeMonitorParser() = default;

    // Calls the hook of the message's opcode; nothing for a missing or an
    // unknown one, or for B_STAT_CHANGED and the mount opcodes.
    virtual void ParseNodeMonitorMessage(BMessage* message);

    virtual void EntryCreated(entry_ref ref, ino_t node, entry_ref holder);
    virtual void EntryRemoved(ino_t node, node_ref folder);
    // ref: the new name in `to`; `from`: the folder it left.
    virtual void EntryMoved(ino_t node, entry_ref ref, node_ref to, node_ref from);
    virtual void AttrChanged(node_ref* node);
    // Events about these watched nodes were lost (B_WATCH_OVERFLOWED): a
    // listing of them must be read again. The filter swallows the notice like
    // any node-monitor message, so a view that lists a folder overrides this.
    virtual void WatchOverflowed(std::vector<node_ref> nodes);
};
