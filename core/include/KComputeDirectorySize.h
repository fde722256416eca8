// KComputeDirectorySize: sums the sizes of the files below a folder, off the
// caller's thread.
//
// One walk at a time on a low-priority thread "comp_dir_size"; a new request
// stops and joins the running one, through a flag the walk reads between
// entries (the thread is never killed). The walk stays on the folder's device
// and does not follow links. The result is a copy of the invoker's message
// with int64 "total", int32 "count" and the walked folder as ref "refs", so a
// receiver can drop the result of a folder it no longer shows. A stopped walk
// sends nothing.
#pragma once

#include <EntryRef.h>
#include <Invoker.h>
#include <OS.h>

#include <atomic>

class KComputeDirectorySize : public BInvoker {
public:
    KComputeDirectorySize();
    // Takes the message, like BInvoker.
    KComputeDirectorySize(BMessage* message, const BHandler* handler, const BLooper* looper);
    KComputeDirectorySize(BMessage* message, BMessenger target);
    ~KComputeDirectorySize() override;

    // Stops the running walk, then starts one on folder. B_BAD_VALUE for
    // NULL, the kernel's error when no thread can be made.
    status_t RequestComputation(const entry_ref* folder);
    // Adds "total", "count" and "refs" to a copy and sends it.
    status_t Invoke(BMessage* message = NULL) override;
    // Clears the running flag and joins the walk.
    void KillThread();

    bool IsRunning() const;

    static void ExtractResult(const BMessage* result, off_t* total, int32* count);

private:
    static int32 thread_entry(void* data);
    void Walk();

    thread_id fThread = -1;
    std::atomic<bool> fRunning{false};
    entry_ref fFolder;
    off_t fTotal = 0;
    int32 fCount = 0;
};

// The same walk on the caller's thread, without a stop flag; adds to the
// caller's variables. B_BAD_VALUE for NULL arguments, the folder's open
// error when it cannot be read.
status_t compute_directory_size(const entry_ref* folder, off_t* total, int32* count);
