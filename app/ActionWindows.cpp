/*
 * Gives KDropStarters its two starters: for each move or copy, a new window is made on the heap
 * and the status of its Run goes back to the caller.
 */
#include "ActionWindows.h"

#include <Message.h>

#include "KDropStarters.h"
#include "KMultipleCopy.h"
#include "KMultipleMove.h"

void install_action_windows() {
    // Each window deletes itself when it quits.
    KDropStarters::SetMoveStarter([](BMessage& refs, KPureEntry* target) {
        return (new KMultipleMove())->Run(refs, target);
    });
    KDropStarters::SetCopyStarter([](BMessage& refs, KPureEntry* target) {
        return (new KMultipleCopy())->Run(refs, target);
    });
}
