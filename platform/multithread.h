#pragma once
// Worker threads with a small priority scale, recursive mutexes behind
// opaque handles. A handle is the address of a variable holding the record
// pointer; every call takes that address.

#include <cstdint>
#include <pthread.h>

struct THREAD_T;
typedef int (*THREAD_FUNCTION_T)(THREAD_T **handle, void *argument);

struct THREAD_T {
    uint32_t magic; // THREAD_MAGIC while valid
    uint32_t state; // THREAD_STATE_*
    pthread_t thread;
    THREAD_FUNCTION_T function;
    void *argument;
    uint32_t priority; // level 0..6
};

struct MUTEX_T {
    uint32_t magic; // MUTEX_MAGIC
    pthread_mutex_t mutex;
};

constexpr uint32_t THREAD_MAGIC = 0x10293847;
constexpr uint32_t MUTEX_MAGIC = 0x12903478;
constexpr uint32_t THREAD_STATE_CREATED = 1;
constexpr uint32_t THREAD_STATE_RUNNING = 2;
constexpr uint32_t THREAD_STATE_FINISHED = 4;

// Real-time (round-robin) priority of a level; 60 for any level outside 0..6.
int ThreadPriorityForLevel(uint32_t level);

// Creates the thread-creation lock. Must run before the first ThreadCreate.
int ThreadInit(void);

// Starts function(handle, argument) on a new thread at the given level.
// 1 when started (*handle then points at its record, before the body
// runs), 0 for a null handle or function, no memory or a refused thread
// (*handle unchanged).
int ThreadCreate(THREAD_T **handle, THREAD_FUNCTION_T function, void *argument, uint32_t priority);

// 1 while the thread's body runs, else 0 (also for invalid handles).
int ThreadIsRunning(THREAD_T **handle);

// Sleeps the calling thread for ms milliseconds, signals notwithstanding. 1.
int ThreadSleepCurrent(unsigned ms);

// Recursive mutexes: 1 on success, 0 for a null handle or failure.
int MutexCreate(MUTEX_T **handle);
int MutexLock(MUTEX_T **handle);
int MutexUnlock(MUTEX_T **handle);
// Destroys and frees the mutex and nulls *handle. 1, or 0 for a null handle.
int MutexDestroy(MUTEX_T **handle);
