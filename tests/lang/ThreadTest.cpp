/*
 * Checks lang::Thread from start to end: it runs a clone of the callable it is given, and its
 * destructor either joins or leaves the thread to itself, as the constructor's flag says. Gates
 * hold threads at chosen points so that steps on both sides happen in a known order, and results
 * in plain fields are read only after the join. CountingFunc shows whether clones are freed. Tests
 * that replace system calls use the ThreadCalls fixture, and the last ones raise a priority under
 * two scheduling policies.
 */
#include "lang/Thread.h"

#include "lang/Exception.h"
#include "lang/Func2.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/throwError.h"
#include "tests/lang/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using threadtest::Gate;

// A callable that counts its live copies, so a test sees whether the thread
// deleted its clone.
class CountingFunc : public lang::FuncBase {
public:
    explicit CountingFunc(std::function<void()> action) : m_action(std::move(action)) { ++s_live; }
    CountingFunc(const CountingFunc& other) : FuncBase(other), m_action(other.m_action) {
        ++s_live;
    }
    ~CountingFunc() override { --s_live; }

    void operator()() override { m_action(); }
    FuncBase* clone() const override { return new CountingFunc(*this); }

    static int live() { return s_live; }

private:
    std::function<void()> m_action;
    // Atomic because a clone can be deleted on the started thread while the test reads the count.
    // It is shared by the tests, so each has to end with no copy alive.
    static inline std::atomic<int> s_live{0};
};

// Puts the real system calls back when a test has replaced them.
class ThreadCalls : public testing::Test {
protected:
    ~ThreadCalls() override { lang::Thread::systemCalls() = m_saved; }

private:
    lang::Thread::SystemCalls m_saved = lang::Thread::systemCalls();
};

class Recorder {
public:
    void run() {
        m_thread = pthread_self();
        m_ran = true;
    }
    void fetch(const std::string& url) {
        // Waits until the caller has changed its own string, so a thread that only referred to it
        // would see the new text.
        m_gate.wait();
        m_url = url;
    }

    Gate& gate() { return m_gate; }
    bool ran() const { return m_ran; }
    pthread_t thread() const { return m_thread; }
    const std::string& url() const { return m_url; }

private:
    Gate m_gate;
    bool m_ran = false;
    pthread_t m_thread{};
    std::string m_url;
};

TEST(Thread, RunsTheBoundMemberFunctionOnItsOwnThread) {
    Recorder recorder;
    { lang::Thread thread(threadtest::bind(&recorder, &Recorder::run), true); }
    EXPECT_TRUE(recorder.ran());
    EXPECT_FALSE(pthread_equal(recorder.thread(), pthread_self()));
}

TEST(Thread, RunsItsOwnCopyOfTheCallableAndArgument) {
    Recorder recorder;
    std::string url = "http://127.0.0.1/list";
    auto* thread = [&] {
        // Lives only until the lambda returns, so the thread must already have its own clone by
        // then.
        const lang::Functor func(
            new lang::Func2<void, void (Recorder::*)(const std::string&), Recorder*, std::string>(
                &Recorder::fetch, &recorder, url));
        return new lang::Thread(func, true);
    }();
    // The caller's Functor and string are gone or changed before the call runs.
    url = "changed";
    recorder.gate().open();
    delete thread;
    EXPECT_EQ(recorder.url(), "http://127.0.0.1/list");
}

TEST(Thread, JoiningDestructorWaitsForTheCallable) {
    Gate go;
    std::atomic<bool> finished{false};
    const lang::Functor func(new CountingFunc([&] {
        go.wait();
        threadtest::letOthersRun();
        finished = true;
    }));
    auto* thread = new lang::Thread(func, true);
    go.open();
    delete thread;
    EXPECT_TRUE(finished);
    // The clone is freed before the join ends, so the count can be checked at once, unlike in the
    // detached case below.
    EXPECT_EQ(CountingFunc::live(), 1); // only the caller's own
}

TEST(Thread, DetachedDestructorReturnsWhileTheCallableRuns) {
    Gate go;
    Gate done;
    const lang::Functor func(new CountingFunc([&] {
        go.wait();
        done.open();
    }));
    delete new lang::Thread(func, false); // would never return if it waited
    go.open();
    // Both gates are on this stack and the callable refers to them, so the test may not return
    // while it still runs.
    done.wait();
    // The thread frees its clone on its way out.
    while (CountingFunc::live() != 1)
        lang::Thread::yield();
}

// pthread_exit and cancellation unwind the thread: the entry lets that pass, frees
// its clone and the thread ends, instead of aborting the process.
TEST(Thread, ExitAndCancellationEndTheThread) {
    {
        std::atomic<bool> after{false};
        const lang::Functor func(new CountingFunc([&] {
            pthread_exit(nullptr);
            after = true;
        }));
        { lang::Thread thread(func, true); }
        EXPECT_FALSE(after);
        EXPECT_EQ(CountingFunc::live(), 1);
    }
    {
        Gate started;
        std::atomic<pthread_t> self{};
        const lang::Functor func(new CountingFunc([&] {
            self = pthread_self();
            started.open();
            // Cancellation is deferred by default and takes effect only at a cancellation point,
            // which the loop provides again and again.
            for (;;)
                pthread_testcancel();
        }));
        lang::Thread thread(func, true);
        // The callable stores self before it opens the gate, so the handle loaded below is the
        // thread's own.
        started.wait();
        ASSERT_EQ(pthread_cancel(self.load()), 0);
    }
    // Here func has gone with its block as well, so not even the caller's copy is left.
    EXPECT_EQ(CountingFunc::live(), 0);
}

TEST(Thread, ExceptionsEndTheThreadQuietly) {
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* output; // only what building the exception itself logs
    };
    // An exception that left the thread's entry would end the process through std::terminate, so
    // each type, even a plain int, has to be caught there.
    const Case kCases[] = {
        {"lang::Exception",
         [] { lang::throwError(lang::Exception(lang::Format("Download failed"))); },
         "Created Throwable( \"Download failed\" )\n"},
        {"lang::ThreadInterruptedException",
         [] { lang::throwError(lang::ThreadInterruptedException()); }, ""},
        {"std::runtime_error", [] { throw std::runtime_error("no"); }, ""},
        {"int", [] { throw 7; }, ""},
    };
    for (const Case& c : kCases) {
        testing::internal::CaptureStdout();
        {
            const lang::Functor func(new CountingFunc(c.action));
            { lang::Thread thread(func, true); }
            EXPECT_EQ(CountingFunc::live(), 1) << c.name;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.name;
    }
}

TEST_F(ThreadCalls, FailedCreationThrowsAndFreesTheClone) {
    // EAGAIN is what pthread_create returns when resources run out; the callable never starts, and
    // only the caller's copy may remain.
    lang::Thread::systemCalls().create = [](pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*) { return EAGAIN; };
    const lang::Functor func(new CountingFunc([] { ADD_FAILURE() << "must not run"; }));
    testing::internal::CaptureStdout();
    try {
        lang::Thread thread(func, true);
        ADD_FAILURE() << "no exception";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(e.getMessage().format(), "Creating thread failed");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Created Throwable( \"Creating thread failed\" )\n");
    EXPECT_EQ(CountingFunc::live(), 1);
}

// At namespace scope because the replacement usleep captures nothing.
std::vector<useconds_t> s_sleeps;

TEST_F(ThreadCalls, SleepGoesInStepsBelowOneSecond) {
    lang::Thread::systemCalls().usleep = [](useconds_t micros) {
        s_sleeps.push_back(micros);
        return 0;
    };
    struct Case {
        unsigned millis;
        std::vector<useconds_t> sleeps;
    };
    // POSIX lets usleep refuse a million microseconds or more, so a step is at most 999999. For
    // 2500 ms, two such steps leave 2500000 - 1999998 = 500002. Zero still makes one call.
    const Case kCases[] = {
        {0, {0}},
        {999, {999000}},
        {1000, {999999, 1}},
        {2500, {999999, 999999, 500002}},
        {3000, {999999, 999999, 999999, 3}},
    };
    for (const Case& c : kCases) {
        s_sleeps.clear();
        lang::Thread::sleep(c.millis);
        EXPECT_EQ(s_sleeps, c.sleeps) << c.millis;
    }

    // Beyond 2^32 microseconds the total still adds up.
    s_sleeps.clear();
    // 4294968 ms are 4294968000 microseconds, 704 more than 2^32. 4294 full steps make 4293995706
    // and leave 972294 for the last.
    lang::Thread::sleep(4294968);
    ASSERT_EQ(s_sleeps.size(), 4295u);
    EXPECT_EQ(s_sleeps.back(), 972294u);
    uint64_t total = 0;
    for (useconds_t s : s_sleeps)
        total += s;
    EXPECT_EQ(total, 4294968000u);
}

struct Schedule {
    // On Linux -1 is neither a policy nor a priority, so a schedule that was never read stands
    // out.
    int policy = -1;
    int priority = -1;

    static Schedule current() {
        Schedule s;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &s.policy, &param);
        s.priority = param.sched_priority;
        return s;
    }
};

// Notes its thread's schedule when it starts and again once released.
class ScheduleProbe {
public:
    void run() {
        m_before = Schedule::current();
        m_started.open();
        // Held here so that the priority changes between the two readings, while the thread is
        // alive.
        m_release.wait();
        m_after = Schedule::current();
    }

    Gate& started() { return m_started; }
    Gate& release() { return m_release; }
    const Schedule& before() const { return m_before; }
    const Schedule& after() const { return m_after; }

private:
    Gate m_started;
    Gate m_release;
    Schedule m_before;
    Schedule m_after;
};

struct PriorityChange {
    int initial = -1;
    int changed = -1;
    Schedule before;
    Schedule after;
};

// Starts a probe thread, raises its priority by 5 and reports what happened.
PriorityChange raisePriorityByFive() {
    ScheduleProbe probe;
    PriorityChange change;
    {
        lang::Thread thread(threadtest::bind(&probe, &ScheduleProbe::run), true);
        probe.started().wait();
        change.initial = thread.priority();
        thread.setPriority(change.initial + 5);
        change.changed = thread.priority();
        // Must come before the block ends: the destructor joins, and the probe would wait for this
        // gate for ever.
        probe.release().open();
    }
    change.before = probe.before();
    change.after = probe.after();
    return change;
}

TEST(Thread, RefusedPriorityChangeIsIgnored) {
    const PriorityChange change = raisePriorityByFive();
    ASSERT_EQ(change.before.policy, SCHED_OTHER);
    // On Linux SCHED_OTHER has the single priority 0, so asking for 5 is refused and nothing
    // changes.
    EXPECT_EQ(change.initial, 0);
    EXPECT_EQ(change.changed, 0);
    EXPECT_EQ(change.after.policy, SCHED_OTHER);
    EXPECT_EQ(change.after.priority, 0);
}

TEST(Thread, PriorityChangeKeepsThePolicy) {
    // A new thread inherits its creator's schedule, so the probe is started from a
    // thread running under the round-robin real-time policy, where the system allows it.
    bool allowed = false;
    PriorityChange change;
    // A separate thread takes the real-time policy, so the test's own thread keeps its schedule.
    std::thread creator([&] {
        sched_param param{};
        // The lowest real-time priority on Linux; five more gives the 6 expected below.
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
        if (allowed)
            change = raisePriorityByFive();
    });
    creator.join();
    if (!allowed)
        GTEST_SKIP() << "real-time scheduling not permitted here";
    EXPECT_EQ(change.before.policy, SCHED_RR);
    EXPECT_EQ(change.initial, 1);
    EXPECT_EQ(change.changed, 6);
    EXPECT_EQ(change.after.policy, SCHED_RR);
    EXPECT_EQ(change.after.priority, 6);
}

} // namespace
