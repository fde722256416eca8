// Kernel services: threads, semaphores, atomics and time.
//
// Threads are pthreads. spawn_thread makes a thread that waits until
// resume_thread; a resume that arrives before a suspend is remembered. POSIX
// cannot stop a thread from outside, so kill_thread is cooperative: it marks
// the thread and wakes it, and the thread unwinds (destructors run, locks are
// released) from its next blocking platform call: snooze, acquire_sem,
// suspend_thread, a looper or lock wait, a socket wait. The unwinding is an
// exception of type BPrivate::thread_killed that only the thread's own entry
// catches; code must not swallow it with catch (...) without rethrowing.
// A killed thread's exit status is B_INTERRUPTED; a killed thread that was
// never resumed ends without running its function.
//
// suspend_thread of the calling thread blocks until resume_thread; of another
// thread it only asks: that thread stops at its next blocking platform call
// (or BPrivate::check_thread_killed). resume_thread of a thread that is not
// suspended is remembered (once), so a later suspend returns at once; a resume
// that follows a suspend request the thread has not acted on cancels it.
// Threads that spawn_thread did not make get an id on first use; kill_thread
// refuses them (B_NOT_ALLOWED): nothing would catch their unwinding.
#pragma once

#include <Errors.h>
#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 sem_id;
typedef int32 team_id;

typedef int32 (*thread_func)(void* data);

constexpr int32 B_OS_NAME_LENGTH = 32;

enum {
    B_IDLE_PRIORITY = 0,
    B_LOWEST_ACTIVE_PRIORITY = 1,
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_DISPLAY_PRIORITY = 100,
    B_URGENT_PRIORITY = 110,
    B_REAL_TIME_PRIORITY = 120,
};

// Flags of acquire_sem_etc and release_sem_etc.
enum : uint32 {
    B_CAN_INTERRUPT = 0x01,
    B_DO_NOT_RESCHEDULE = 0x02,
    B_CHECK_PERMISSION = 0x04,
    B_TIMEOUT = 0x08,
    B_RELATIVE_TIMEOUT = 0x08,
    B_ABSOLUTE_TIMEOUT = 0x10,
};

// Time bases of snooze_until.
enum { B_SYSTEM_TIMEBASE = 0 };

typedef enum {
    B_THREAD_RUNNING = 1,
    B_THREAD_READY,
    B_THREAD_RECEIVING,
    B_THREAD_ASLEEP,
    B_THREAD_SUSPENDED,
    B_THREAD_WAITING,
} thread_state;

struct thread_info {
    thread_id thread;
    team_id team;
    char name[B_OS_NAME_LENGTH];
    thread_state state;
    int32 priority;
    sem_id sem; // the semaphore the thread waits on, or -1
};

struct sem_info {
    sem_id sem;
    team_id team;
    char name[B_OS_NAME_LENGTH];
    int32 count;
    thread_id latest_holder;
};

// Threads.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
status_t suspend_thread(thread_id thread);
status_t kill_thread(thread_id thread);
[[noreturn]] void exit_thread(status_t status);
status_t wait_for_thread(thread_id thread, status_t* exitValue);
status_t on_exit_thread(void (*callback)(void*), void* data);
status_t rename_thread(thread_id thread, const char* name);
status_t set_thread_priority(thread_id thread, int32 priority);
// The id of the thread of that name, or of the calling thread for NULL.
thread_id find_thread(const char* name);
status_t get_thread_info(thread_id thread, thread_info* info);
team_id current_team();

// Time, in microseconds. system_time() is monotonic, from an arbitrary origin.
bigtime_t system_time();
uint32 real_time_clock();
bigtime_t real_time_clock_usecs();
status_t snooze(bigtime_t microseconds);
status_t snooze_until(bigtime_t time, int timeBase);

// Semaphores.
sem_id create_sem(int32 count, const char* name);
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
status_t get_sem_count(sem_id sem, int32* count);
status_t get_sem_info(sem_id sem, sem_info* info);

// Atomics: each answers the value before the operation.
int32 atomic_add(int32* value, int32 addValue);
int32 atomic_and(int32* value, int32 andValue);
int32 atomic_or(int32* value, int32 orValue);
int32 atomic_set(int32* value, int32 newValue);
int32 atomic_test_and_set(int32* value, int32 newValue, int32 testAgainst);
int32 atomic_get(int32* value);
int64 atomic_add64(int64* value, int64 addValue);
int64 atomic_and64(int64* value, int64 andValue);
int64 atomic_or64(int64* value, int64 orValue);
int64 atomic_set64(int64* value, int64 newValue);
int64 atomic_test_and_set64(int64* value, int64 newValue, int64 testAgainst);
int64 atomic_get64(int64* value);

// Stops the program on a programming error: writes the message (and the
// thread's name) to standard error and aborts, so a core dump or an attached
// debugger shows where.
void debugger(const char* message);

// Desktop settings the kernel answers for.
status_t get_click_speed(bigtime_t* interval);
status_t set_click_speed(bigtime_t interval);
