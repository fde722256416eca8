/*
 * Holds three replaceable functions in file-level slots and runs whichever is installed when
 * something is to be started. The setters swap a slot under one shared mutex and return the old
 * function. The start calls copy the slot under the same mutex and call the copy once it is
 * released, so a starter may itself install another one without deadlocking.
 */
#include "KDropStarters.h"

#include <Entry.h>
#include <Errors.h>
#include <Message.h>
#include <Roster.h>

#include <mutex>

namespace {

std::mutex sLock;
KDropStarters::Starter sMove;
KDropStarters::Starter sCopy;
KDropStarters::Launcher sLaunch = &KDropStarters::RosterLaunch;

template <typename Function> Function Exchange(Function& slot, Function replacement) {
    std::lock_guard<std::mutex> guard(sLock);
    // The moved-from slot has an unspecified value, so the assignment below must follow before the
    // guard releases the lock.
    Function previous = std::move(slot);
    slot = std::move(replacement);
    return previous;
}

// Returning a copy lets a call already under way finish with the old function after another thread
// swaps the slot.
template <typename Function> Function Current(const Function& slot) {
    std::lock_guard<std::mutex> guard(sLock);
    return slot;
}

} // namespace

KDropStarters::Starter KDropStarters::SetMoveStarter(Starter starter) {
    return Exchange(sMove, std::move(starter));
}

KDropStarters::Starter KDropStarters::SetCopyStarter(Starter starter) {
    return Exchange(sCopy, std::move(starter));
}

KDropStarters::Launcher KDropStarters::SetLauncher(Launcher launcher) {
    return Exchange(sLaunch, std::move(launcher));
}

status_t KDropStarters::StartMove(BMessage& refs, KPureEntry* target) {
    const Starter starter = Current(sMove);
    return starter ? starter(refs, target) : B_NO_INIT;
}

status_t KDropStarters::StartCopy(BMessage& refs, KPureEntry* target) {
    const Starter starter = Current(sCopy);
    return starter ? starter(refs, target) : B_NO_INIT;
}

status_t KDropStarters::Launch(const entry_ref& application, BMessage& refs) {
    const Launcher launcher = Current(sLaunch);
    return launcher ? launcher(application, refs) : B_NO_INIT;
}

status_t KDropStarters::RosterLaunch(const entry_ref& application, BMessage& refs) {
    return be_roster->Launch(&application, &refs);
}
