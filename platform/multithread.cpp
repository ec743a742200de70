#include "multithread.h"

#include "os/os_clock.h"
#include "stacktrace.h"

#include <cstdlib>
#include <new>
#include <sched.h>

namespace {

MUTEX_T *m_mutexThreadCreate = nullptr;

// Round-robin priority asked for in the creation attributes; each thread
// then moves itself to the priority of its level.
constexpr int kCreationPriority = 60;

void *thread_entry(void *arg) {
    THREAD_T *record = static_cast<THREAD_T *>(arg);
    // Wait until the creator has stored the handle, so the body's first
    // ThreadIsRunning already sees it.
    MutexLock(&m_mutexThreadCreate);
    MutexUnlock(&m_mutexThreadCreate);
    StackTraceInstall();

    if (record->magic == THREAD_MAGIC) {
        sched_param param{};
        param.sched_priority = ThreadPriorityForLevel(record->priority);
        // Without the right to real-time scheduling the thread runs at the
        // normal priority rather than not at all.
        pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    }
    THREAD_T *handle = record;
    record->function(&handle, record->argument);
    // Other threads poll the state while this one ends.
    __atomic_store_n(&record->state, THREAD_STATE_FINISHED, __ATOMIC_RELEASE);
    return nullptr;
}

} // namespace

int ThreadPriorityForLevel(uint32_t level) {
    static const int kLevels[] = {15, 30, 45, 60, 75, 90, 98};
    return level < sizeof kLevels / sizeof kLevels[0] ? kLevels[level] : 60;
}

int ThreadInit(void) {
    if (m_mutexThreadCreate != nullptr)
        return 1;
    return MutexCreate(&m_mutexThreadCreate);
}

int ThreadCreate(THREAD_T **handle, THREAD_FUNCTION_T function, void *argument, uint32_t priority) {
    if (handle == nullptr || function == nullptr)
        return 0;
    THREAD_T *record = new (std::nothrow) THREAD_T{};
    if (record == nullptr)
        return 0;
    record->magic = THREAD_MAGIC;
    record->function = function;
    record->argument = argument;
    record->priority = priority;
    record->state = THREAD_STATE_CREATED;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The policy is asked for but inherited scheduling stays on, so a
    // process without real-time rights still gets its threads.
    pthread_attr_setschedpolicy(&attr, SCHED_RR);
    sched_param param{};
    param.sched_priority = kCreationPriority;
    pthread_attr_setschedparam(&attr, &param);

    int result = 0;
    MutexLock(&m_mutexThreadCreate);
    record->state = THREAD_STATE_RUNNING;
    if (pthread_create(&record->thread, &attr, thread_entry, record) != 0) {
        delete record;
    } else {
        *handle = record;
        result = 1;
    }
    MutexUnlock(&m_mutexThreadCreate);
    pthread_attr_destroy(&attr);
    return result;
}

int ThreadIsRunning(THREAD_T **handle) {
    if (handle == nullptr || *handle == nullptr)
        return 0;
    const THREAD_T *record = *handle;
    return (record->magic == THREAD_MAGIC &&
            __atomic_load_n(&record->state, __ATOMIC_ACQUIRE) == THREAD_STATE_RUNNING)
               ? 1
               : 0;
}

int ThreadSleepCurrent(unsigned ms) {
    os_clock_sleep_us(static_cast<uint64_t>(ms) * 1000u);
    return 1;
}

int MutexCreate(MUTEX_T **handle) {
    if (handle == nullptr)
        return 0;
    MUTEX_T *m = new (std::nothrow) MUTEX_T{};
    if (m == nullptr)
        return 0;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&m->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        delete m;
        return 0;
    }
    m->magic = MUTEX_MAGIC;
    *handle = m;
    return 1;
}

int MutexLock(MUTEX_T **handle) {
    if (handle == nullptr || *handle == nullptr)
        return 0;
    return pthread_mutex_lock(&(*handle)->mutex) == 0 ? 1 : 0;
}

int MutexUnlock(MUTEX_T **handle) {
    if (handle == nullptr || *handle == nullptr)
        return 0;
    return pthread_mutex_unlock(&(*handle)->mutex) == 0 ? 1 : 0;
}

int MutexDestroy(MUTEX_T **handle) {
    if (handle == nullptr || *handle == nullptr)
        return 0;
    pthread_mutex_destroy(&(*handle)->mutex);
    (*handle)->magic = 0;
    delete *handle;
    *handle = nullptr;
    return 1;
}
