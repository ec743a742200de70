/*
 * Exercises the thread, mutex, sleep and event wrappers with real threads and, for the sleep, a
 * virtual clock. Thread bodies report through atomics, because the test thread reads them while
 * the body may still run. A test that creates a thread joins it through the pthread handle in its
 * record before it deletes that record.
 */
#include "vexor_test.h"

#include "event_drv.h"
#include "multithread.h"

#include <atomic>
#include <thread>

namespace {

// -1 means that the body has not answered yet; 0 or 1 is what ThreadIsRunning told it.
std::atomic<int> g_seen_running{-1};
std::atomic<bool> g_release{false};

// Asks about its own handle before doing anything else, so the creator must have filled in the
// handle and the state before the body starts. It then spins until g_release, which gives the test
// a thread that is certain to be running.
int body_checks_itself(THREAD_T **handle, void *) {
    g_seen_running = ThreadIsRunning(handle);
    while (!g_release)
        std::this_thread::yield();
    return 0;
}

class ThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Runs before each test of this fixture in one process, so repeated initialisation has to
        // succeed too.
        ASSERT_EQ(ThreadInit(), 1);
        g_seen_running = -1;
        g_release = false;
    }
};

} // namespace

TEST_F(ThreadTest, a_body_sees_itself_running_from_its_first_instruction_and_not_after_it_returns) {
    THREAD_T *handle = nullptr;
    ASSERT_EQ(ThreadCreate(&handle, body_checks_itself, nullptr, 3), 1);
    ASSERT_NE(handle, nullptr);
    while (g_seen_running == -1)
        std::this_thread::yield();
    EXPECT_EQ(g_seen_running, 1);
    EXPECT_EQ(ThreadIsRunning(&handle), 1);
    g_release = true;
    // The join guarantees that the thread has finished with the record, so the state can be read
    // and the record freed.
    pthread_join(handle->thread, nullptr);
    EXPECT_EQ(ThreadIsRunning(&handle), 0);
    EXPECT_EQ(handle->state, THREAD_STATE_FINISHED);
    // Records live for the process in the product; the test owns this one.
    delete handle;
}

TEST_F(ThreadTest, creation_refuses_null_arguments_and_leaves_the_handle) {
    THREAD_T *handle = nullptr;
    EXPECT_EQ(ThreadCreate(&handle, nullptr, nullptr, 0), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ThreadCreate(nullptr, body_checks_itself, nullptr, 0), 0);
    EXPECT_EQ(ThreadIsRunning(nullptr), 0);
    EXPECT_EQ(ThreadIsRunning(&handle), 0);
}

TEST(ThreadPriority, levels_map_to_real_time_priorities_and_unknown_levels_to_60) {
    // Levels 0 to 5 give 15 * (level + 1); level 6 would give 105 and is 98 instead, within the
    // Linux limit of 99.
    const int expected[] = {15, 30, 45, 60, 75, 90, 98};
    for (uint32_t level = 0; level < 7; ++level)
        EXPECT_EQ(ThreadPriorityForLevel(level), expected[level]) << "level " << level;
    EXPECT_EQ(ThreadPriorityForLevel(9), 60);
}

TEST(Mutex, is_recursive_and_destroy_nulls_the_handle) {
    MUTEX_T *m = nullptr;
    ASSERT_EQ(MutexCreate(&m), 1);
    ASSERT_EQ(MutexLock(&m), 1);
    ASSERT_EQ(MutexLock(&m), 1);
    ASSERT_EQ(MutexUnlock(&m), 1);
    // The attempt needs a second thread, since a recursive mutex would let its owner in again. Two
    // locks and one unlock leave one hold, so this attempt must fail.
    std::atomic<bool> other_got_it{false};
    std::thread other([&] {
        other_got_it = pthread_mutex_trylock(&m->mutex) == 0;
        if (other_got_it)
            pthread_mutex_unlock(&m->mutex);
    });
    other.join();
    EXPECT_FALSE(other_got_it) << "still held after one of two unlocks";
    ASSERT_EQ(MutexUnlock(&m), 1);
    std::thread again([&] {
        other_got_it = pthread_mutex_trylock(&m->mutex) == 0;
        if (other_got_it)
            pthread_mutex_unlock(&m->mutex);
    });
    again.join();
    EXPECT_TRUE(other_got_it);
    EXPECT_EQ(MutexDestroy(&m), 1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(MutexDestroy(&m), 0);
    EXPECT_EQ(MutexLock(&m), 0);
    EXPECT_EQ(MutexCreate(nullptr), 0);
}

TEST(ThreadSleep, sleeps_the_whole_time_on_the_virtual_clock) {
    os_clock_use_virtual(0, true);
    EXPECT_EQ(ThreadSleepCurrent(1500), 1);
    // 1500 ms are 1,500,000 us on a clock that started at 0.
    EXPECT_EQ(os_clock_now_us(), 1'500'000u);
    os_clock_use_real();
}

namespace {
std::vector<int> g_events;
void on_event(EVENTID_T id) { g_events.push_back(id); }
} // namespace

TEST(Events, only_ids_0_and_1_reach_the_installed_callback) {
    g_events.clear();
    event_register(nullptr);
    // No callback is installed, so this event is dropped and not kept for later: the final list
    // holds a single 0.
    event_trigger(EVENT_ID_USR1);
    event_register(on_event);
    event_trigger(EVENT_ID_USR1);
    event_trigger(EVENT_ID_USR2);
    event_trigger(static_cast<EVENTID_T>(2));
    event_register(nullptr);
    EXPECT_EQ(g_events, (std::vector<int>{0, 1}));
}

namespace {
int body_returns_at_once(THREAD_T **, void *) {
    return 0;
}
} // namespace

TEST_F(ThreadTest, another_thread_may_watch_a_body_end) {
    THREAD_T *handle = nullptr;
    ASSERT_EQ(ThreadCreate(&handle, body_returns_at_once, nullptr, 9), 1);
    // Polled from here while the thread writes its state: no data race.
    for (int i = 0; i < 10'000'000 && ThreadIsRunning(&handle); ++i)
        std::this_thread::yield();
    // The polling gives up after ten million rounds, so a state that never changes fails here
    // instead of hanging the test.
    EXPECT_EQ(ThreadIsRunning(&handle), 0);
    pthread_join(handle->thread, nullptr);
    delete handle;
}

namespace {
std::atomic<int> g_policy{-1};
std::atomic<int> g_priority{-1};
int body_reports_its_scheduling(THREAD_T **, void *) {
    sched_param p{};
    int policy = 0;
    pthread_getschedparam(pthread_self(), &policy, &p);
    g_priority = p.sched_priority;
    g_policy = policy;
    return 0;
}
} // namespace

TEST_F(ThreadTest, levels_3_and_9_both_run_round_robin_at_60) {
    for (uint32_t level : {3u, 9u}) {
        g_policy = -1;
        THREAD_T *handle = nullptr;
        ASSERT_EQ(ThreadCreate(&handle, body_reports_its_scheduling, nullptr, level), 1);
        pthread_join(handle->thread, nullptr);
        // Freed before the possible skip, which returns from the test at once.
        delete handle;
        if (g_policy != SCHED_RR)
            GTEST_SKIP() << "this process may not use real-time scheduling";
        EXPECT_EQ(g_priority, 60) << "level " << level;
    }
}
