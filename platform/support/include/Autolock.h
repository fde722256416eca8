// BAutolock: locks a BLocker (or any object with bool Lock() and void
// Unlock(), such as a looper) for the life of a scope.
//
// The lock may fail (a looper that is gone, a killed thread), so callers test
// IsLocked() before touching what the lock guards; the destructor unlocks only
// what it locked.
#pragma once

#include <Locker.h>

#include <concepts>

class BAutolock {
public:
    explicit BAutolock(BLocker* locker)
        : fTarget(locker), fUnlock(&UnlockAs<BLocker>),
          fLocked(locker != nullptr && locker->Lock()) {}
    explicit BAutolock(BLocker& locker) : BAutolock(&locker) {}

    // Any lockable object, borrowed for the life of the autolock.
    template <typename Lockable>
    requires requires(Lockable& object) {
        { object.Lock() } -> std::convertible_to<bool>;
        object.Unlock();
    }
    explicit BAutolock(Lockable* object)
        : fTarget(object), fUnlock(&UnlockAs<Lockable>),
          fLocked(object != nullptr && object->Lock()) {}

    ~BAutolock() {
        if (fLocked)
            fUnlock(fTarget);
    }

    BAutolock(const BAutolock&) = delete;
    BAutolock& operator=(const BAutolock&) = delete;

    bool IsLocked() const { return fLocked; }

private:
    template <typename Lockable> static void UnlockAs(void* object) {
        static_cast<Lockable*>(object)->Unlock();
    }

    void* fTarget; // borrowed; the caller keeps it alive while the autolock lives
    void (*fUnlock)(void*);
    bool fLocked;
};
