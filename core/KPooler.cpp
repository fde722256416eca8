/*
 * Keeps a list of running feeders and owns each one from AddFeeder until it is deleted. A new
 * feeder is listed, then started; finished ones are swept out by CleanUp at the next add. StopAll
 * takes feeders off the list, asks them to quit, waits for them, and puts back those that time
 * out. fLock guards the list, while waits and deletes happen after it is released.
 */
#include <KPooler.h>

#include <Autolock.h>
#include <KFeeder.h>

#include <cstdio>
#include <vector>

KPooler* main_pooler = nullptr;

KPooler::KPooler() : BList(20), fLock("feeder pool") {}

KPooler::~KPooler() {
    // A null owner selects feeders of every owner.
    const int32 left = StopAll(nullptr);
    if (left > 0) {
        // Their threads still use them, so they cannot be freed.
        fprintf(stderr, "feeder pool: %d feeder(s) did not stop; left running\n",
                static_cast<int>(left));
    }
}

status_t KPooler::AddFeeder(KFeeder* feeder) {
    if (feeder == nullptr)
        return B_BAD_VALUE;
    CleanUp();
    {
        BAutolock lock(fLock);
        // Listed before it starts, so a feeder that runs at once is already counted.
        AddItem(feeder);
    }
    const status_t result = feeder->Run();
    if (result != B_OK) {
        {
            BAutolock lock(fLock);
            RemoveItem(feeder);
        }
        // After a failed start the feeder is gone, so the caller must not use the pointer again.
        delete feeder;
    }
    return result;
}

void KPooler::CleanUp() {
    std::vector<KFeeder*> finished;
    {
        BAutolock lock(fLock);
        // Walks backwards, because removing an item shifts only those already visited.
        for (int32 index = CountItems() - 1; index >= 0; index--) {
            auto* feeder = static_cast<KFeeder*>(ItemAt(index));
            if (feeder->State() == KFeeder::K_FEEDER_FINISHED) {
                RemoveItem(index);
                finished.push_back(feeder);
            }
        }
    }
    for (KFeeder* feeder : finished)
        delete feeder;
}

int32 KPooler::StopAll(BHandler* owner, bigtime_t timeout) {
    std::vector<KFeeder*> stopping;
    {
        BAutolock lock(fLock);
        int32 index = 0;
        // The index stays put after a removal, since the next feeder slides into its place.
        while (index < CountItems()) {
            auto* feeder = static_cast<KFeeder*>(ItemAt(index));
            if (owner != nullptr && feeder->Owner() != owner) {
                index++;
                continue;
            }
            RemoveItem(index);
            feeder->RequestQuit();
            stopping.push_back(feeder);
        }
    }
    // Waits outside the lock: a feeder's own body may use the pool.
    std::vector<KFeeder*> stuck;
    // The timeout applies to each feeder in turn: three stuck ones can take three timeouts.
    for (KFeeder* feeder : stopping) {
        if (feeder->WaitForEnd(timeout) == B_OK)
            delete feeder;
        else
            stuck.push_back(feeder);
    }
    if (!stuck.empty()) {
        BAutolock lock(fLock);
        for (KFeeder* feeder : stuck)
            AddItem(feeder);
    }
    return static_cast<int32>(stuck.size());
}

void KPooler::SuspendAll(BHandler* owner) {
    BAutolock lock(fLock);
    for (int32 index = 0; index < CountItems(); index++) {
        auto* feeder = static_cast<KFeeder*>(ItemAt(index));
        if (owner == nullptr || feeder->Owner() == owner)
            feeder->Suspend();
    }
}

void KPooler::ResumeAll(BHandler* owner) {
    BAutolock lock(fLock);
    for (int32 index = 0; index < CountItems(); index++) {
        auto* feeder = static_cast<KFeeder*>(ItemAt(index));
        if (owner == nullptr || feeder->Owner() == owner)
            feeder->Resume();
    }
}

int32 KPooler::CountFeeders() {
    BAutolock lock(fLock);
    return CountItems();
}
