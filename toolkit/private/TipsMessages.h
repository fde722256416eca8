// The requests the tips filters post to the tips manager.
#pragma once

#include <SupportDefs.h>

namespace KTipsPrivate {

enum : uint32 {
    K_TIPS_SHOW = 'Ktsh',   // "id": the group whose tip is wanted, "where"
    K_TIPS_HIDE = 'Kthd',   // "now": bool
    K_TIPS_GONE = 'Ktgo',   // "id": a filter of that group was deleted
    K_TIPS_ENABLE = 'Kten', // "enable": bool
    K_TIPS_QUERY = 'Ktqy',  // answered with "shown id", "window", "delay", "pulses"
};

} // namespace KTipsPrivate
