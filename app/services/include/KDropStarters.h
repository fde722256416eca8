// KDropStarters: what a drop or a paste starts once the glue has decided on
// it: a move window, a copy window, or the launch of an application.
//
// The move and copy windows belong to the shell above this library, which
// installs its starters when it starts (install_action_windows); tests
// install recording ones. A starter that is not installed answers B_NO_INIT,
// so a drop in a program without the windows fails plainly instead of
// crashing. The launcher starts out as the platform roster's launch. The
// starters are kept under a lock and called outside it, from the dropping
// window's thread.
#pragma once

#include <SupportDefs.h>

#include <functional>

class BMessage;
class KPureEntry;
struct entry_ref;

class KDropStarters {
public:
    // refs: a B_REFS_RECEIVED message with the accepted "refs"; target: the
    // folder, borrowed for the call (a starter that keeps it acquires it).
    using Starter = std::function<status_t(BMessage& refs, KPureEntry* target)>;
    // Opens the refs with the application file.
    using Launcher = std::function<status_t(const entry_ref& application, BMessage& refs)>;

    // An empty function uninstalls; each answers the previous one.
    static Starter SetMoveStarter(Starter starter);
    static Starter SetCopyStarter(Starter starter);
    static Launcher SetLauncher(Launcher launcher);

    static status_t StartMove(BMessage& refs, KPureEntry* target);
    static status_t StartCopy(BMessage& refs, KPureEntry* target);
    static status_t Launch(const entry_ref& application, BMessage& refs);

    // The platform roster's launch, the launcher at start.
    static status_t RosterLaunch(const entry_ref& application, BMessage& refs);
};
