// The short spin a waiter does before it goes to sleep.
//
// A looper and a synchronous sender hand messages to each other within a
// microsecond or two when they run on two CPUs; a sleep and a wake-up cost
// more than that. On a single CPU a spin only keeps the other side from
// running, so there it is skipped.
#pragma once

#include <sched.h>

namespace BPrivate {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// True when this process may run on more than one CPU (read once).
inline bool spinning_helps() {
    static const bool helps = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof(set), &set) != 0 || CPU_COUNT(&set) > 1;
    }();
    return helps;
}

} // namespace BPrivate
