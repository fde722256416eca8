/*
 * Base for the handlers of volumes, and the place where their watchers are kept. Construction
 * attaches the handler to the roster's looper, and the device number stays -1 until the roster
 * mounts it. Watchers are counted records in fWatchers; a removed one moves to fRemoved, because a
 * broadcast works from raw pointers taken earlier. fWatchersLock guards both lists and the fields
 * of the records.
 */
#include <KVFS_FileHandler.h>

#include <KVFS_Roster.h>

#include <Errors.h>
#include <Looper.h>
#include <Message.h>

#include <vector>

KVFS_FileHandler::KVFS_FileHandler() : BHandler(), fDevice(-1), fWatchers(nullptr), fRemoved(20) {
    KVFS_Roster* roster = universal_roster;
    // AddHandler needs the looper locked; if the lock fails, the handler stays without a looper.
    if (roster->Lock()) {
        roster->AddHandler(this);
        roster->Unlock();
    }
}

KVFS_FileHandler::~KVFS_FileHandler() {
    // BHandler must have left its looper before it goes.
    if (BLooper* looper = Looper()) {
        if (looper->Lock()) {
            looper->RemoveHandler(this);
            looper->Unlock();
        }
    }
    // A record is in one of the two lists, not both, so nothing is freed twice.
    std::lock_guard<std::mutex> lock(fWatchersLock);
    if (fWatchers != nullptr) {
        for (int32 index = 0; index < fWatchers->CountItems(); index++)
            delete static_cast<monitor_info*>(fWatchers->ItemAt(index));
        delete fWatchers;
        fWatchers = nullptr;
    }
    for (int32 index = 0; index < fRemoved.CountItems(); index++)
        delete static_cast<monitor_info*>(fRemoved.ItemAt(index));
    fRemoved.MakeEmpty();
}

const char* KVFS_FileHandler::HandlerName() {
    return nullptr;
}

status_t KVFS_FileHandler::InitDevice(int32) {
    return B_OK;
}

KPureEntry* KVFS_FileHandler::FindPureEntry(const char*) {
    return nullptr;
}

KDataAccess* KVFS_FileHandler::InstanciateReader(entry_ref*) {
    return nullptr;
}

KDataAccess* KVFS_FileHandler::InstanciateWriter(entry_ref*) {
    return nullptr;
}

status_t KVFS_FileHandler::GetStandardStatInfo(BMessage*) {
    return B_ERROR;
}

status_t KVFS_FileHandler::GetConfigMessage(BMessage*) {
    return B_ERROR;
}

void KVFS_FileHandler::Invoke() {}

status_t KVFS_FileHandler::AddMonitor(BMessenger& messenger) {
    std::lock_guard<std::mutex> lock(fWatchersLock);
    if (fWatchers == nullptr)
        fWatchers = new BList(20);
    for (int32 index = 0; index < fWatchers->CountItems(); index++) {
        auto* info = static_cast<monitor_info*>(fWatchers->ItemAt(index));
        if (info->messenger == messenger) {
            // A repeated add raises the count instead of adding a record, so a broadcast reaches
            // the messenger once.
            info->count++;
            return B_OK;
        }
    }
    auto* info = new monitor_info{messenger, 1, false};
    if (!fWatchers->AddItem(info)) {
        delete info;
        return B_ERROR;
    }
    return B_OK;
}

status_t KVFS_FileHandler::RemoveMonitor(BMessenger& messenger) {
    std::lock_guard<std::mutex> lock(fWatchersLock);
    if (fWatchers == nullptr)
        return B_OK;
    for (int32 index = 0; index < fWatchers->CountItems(); index++) {
        auto* info = static_cast<monitor_info*>(fWatchers->ItemAt(index));
        if (info->messenger != messenger)
            continue;
        // B_ERROR here means registrations remain: after two adds the first removal returns it
        // with a count of 1, and the second takes the record out and returns B_OK.
        if (--info->count > 0)
            return B_ERROR;
        if (fWatchers->RemoveItem(index) == nullptr)
            return B_ERROR;
        // BroadcastMonitors tests this flag under the same lock before it sends.
        info->removed = true;
        // A broadcast may still hold the record; it is freed with the handler.
        if (!fRemoved.AddItem(info))
            delete info;
        return B_OK;
    }
    return B_ERROR;
}

status_t KVFS_FileHandler::MountDevice() {
    // Just a shortcut: the roster tests the device again under its mount lock.
    if (Device() != -1)
        return B_OK;
    return universal_roster->MountDevice(this);
}

void KVFS_FileHandler::BroadcastMonitors(BMessage* msg) {
    if (msg == nullptr)
        return;
    std::vector<monitor_info*> targets;
    {
        std::lock_guard<std::mutex> lock(fWatchersLock);
        if (fWatchers == nullptr)
            return;
        for (int32 index = 0; index < fWatchers->CountItems(); index++)
            targets.push_back(static_cast<monitor_info*>(fWatchers->ItemAt(index)));
    }
    // Sent outside the lock: a send may wait for room in a view's queue, and
    // that view may be adding or removing itself at the same moment.
    for (monitor_info* info : targets) {
        BMessenger target;
        {
            // The watcher may have gone since the list was copied, so the flag is read again. The
            // messenger is copied too, and the send then needs no lock; a removal after this point
            // does not stop that send.
            std::lock_guard<std::mutex> lock(fWatchersLock);
            if (info->removed)
                continue;
            target = info->messenger;
        }
        target.SendMessage(msg, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT);
    }
}

int32 KVFS_FileHandler::CountMonitors() {
    std::lock_guard<std::mutex> lock(fWatchersLock);
    return fWatchers != nullptr ? fWatchers->CountItems() : 0;
}
