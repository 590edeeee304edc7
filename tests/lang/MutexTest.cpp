#include "lang/Mutex.h"

#include "lang/Thread.h"
#include "tests/lang/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using threadtest::Gate;

// Takes the mutex on its own thread and notes how many unlocks the holder had made
// by then.
class Contender {
public:
    Contender(lang::Mutex& mutex, const std::atomic<int>& unlocks)
        : m_mutex(mutex), m_unlocks(unlocks) {}

    void run() {
        m_started.open();
        m_mutex.lock();
        m_unlocksSeen = m_unlocks.load();
        m_mutex.unlock();
    }

    Gate& started() { return m_started; }
    int unlocksSeen() const { return m_unlocksSeen; }

private:
    lang::Mutex& m_mutex;
    const std::atomic<int>& m_unlocks;
    Gate m_started;
    int m_unlocksSeen = -1;
};

// Locks twice, lets a contender try, then unlocks twice; returns the number of
// unlocks the contender saw when it got the lock.
int contend(lang::Mutex& held, lang::Mutex& contended) {
    std::atomic<int> unlocks{0};
    Contender contender(contended, unlocks);
    held.lock();
    held.lock();
    {
        lang::Thread thread(threadtest::bind(&contender, &Contender::run), true);
        contender.started().wait();
        threadtest::letOthersRun();
        unlocks = 1;
        held.unlock();
        threadtest::letOthersRun();
        unlocks = 2;
        held.unlock();
    }
    return contender.unlocksSeen();
}

TEST(Mutex, RecursiveLockHoldsOffOtherThreadsUntilTheLastUnlock) {
    lang::Mutex mutex;
    EXPECT_EQ(contend(mutex, mutex), 2);
    // Balanced again: the same thread takes it once more without blocking.
    mutex.lock();
    mutex.unlock();
}

TEST(Mutex, CopiesShareOneLock) {
    lang::Mutex original;
    lang::Mutex copy(original);
    EXPECT_EQ(contend(original, copy), 2);
}

TEST(Mutex, LockOutlivesTheCopyItWasMadeFrom) {
    auto* original = new lang::Mutex;
    lang::Mutex copy(*original);
    original->lock();
    original->unlock();
    delete original;
    copy.lock();
    copy.lock();
    copy.unlock();
    copy.unlock();
}

} // namespace
