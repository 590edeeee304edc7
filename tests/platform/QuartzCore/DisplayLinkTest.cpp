/*
 * Steps RunLoop by hand to pin down when display links fire and when queued calls run. refresh()
 * drives the links added to a loop, while runPerforms() runs the calls queued by perform() and
 * performAndWait(). Calls are queued under an owner's address, by which cancelPerforms() drops
 * them. What is added during a round waits for the next one.
 */
#include "platform/QuartzCore/DisplayLink.h"

#include "platform/QuartzCore/MediaClock.h"
#include "platform/QuartzCore/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using quartzcore::DisplayLink;
using quartzcore::RunLoop;

namespace {

TEST(DisplayLinkTest, FiresAtEveryIntervalthRefreshUntilInvalidated) {
    RunLoop loop;
    int calls = 0;
    lang::Ptr<DisplayLink> link = DisplayLink::create([&] { ++calls; });
    link->setFrameInterval(3);
    link->addToRunLoop(loop);
    for (int i = 0; i < 7; ++i)
        loop.refresh();
    // Seven refreshes hold two full intervals of three. Firing on the very first as well would
    // give three calls, at 1, 4 and 7.
    EXPECT_EQ(calls, 2);
    link->invalidate();
    EXPECT_FALSE(link->valid());
    EXPECT_EQ(loop.linkCount(), 0);
    for (int i = 0; i < 6; ++i)
        loop.refresh();
    EXPECT_EQ(calls, 2);
    link->addToRunLoop(loop); // an invalidated link never comes back
    EXPECT_EQ(loop.linkCount(), 0);
}

TEST(DisplayLinkTest, IntervalsBelowOneCountAsOne) {
    lang::Ptr<DisplayLink> link = DisplayLink::create([] {});
    link->setFrameInterval(0);
    EXPECT_EQ(link->frameInterval(), 1);
    link->setFrameInterval(-4);
    EXPECT_EQ(link->frameInterval(), 1);
}

TEST(DisplayLinkTest, ATargetMayInvalidateItsOwnLinkAndAddAnother) {
    RunLoop loop;
    std::vector<int> order;
    lang::Ptr<DisplayLink> second = DisplayLink::create([&] { order.push_back(2); });
    DisplayLink* first = DisplayLink::create([&] {
        order.push_back(1);
        second->addToRunLoop(loop);
    });
    // Only the loop holds the first link: invalidating it from its target must not end
    // the call that is running.
    first->addToRunLoop(loop);
    lang::Ptr<DisplayLink> closer = DisplayLink::create([&] {
        // Cleared as it is invalidated, because the loop may have held the last reference: the
        // second refresh must not touch the link again.
        if (first)
            std::exchange(first, nullptr)->invalidate();
    });
    closer->addToRunLoop(loop);
    loop.refresh();
    // The first link added the second during this round, yet the second does not fire until the
    // next.
    EXPECT_EQ(order, (std::vector<int>{1}));
    loop.refresh();
    // A single 2 is added and no further 1, since the first link was invalidated in the round
    // before.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MediaClockTest, ReadsTheInstalledSourceOrTheSystemClock) {
    quartzcore::MediaClock::setSource([] { return int64_t(42); });
    EXPECT_EQ(quartzcore::MediaClock::currentTimeMicros(), 42);
    quartzcore::MediaClock::setSource(nullptr);
    // 2^50 microseconds are about 35 years, so the system clock must count from a distant epoch
    // and not from the start of the machine or program.
    EXPECT_GT(quartzcore::MediaClock::currentTimeMicros(), int64_t(1) << 50);
}

TEST(RunLoopPerformTest, CallsFromAnotherThreadRunOnTheLoopsThreadInOrder) {
    RunLoop loop;
    std::atomic<bool> cancelled{false};
    std::vector<int> ran;
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> handed{0};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            // Blocks the worker until the loop has run the call, so the next one is not queued
            // before this one is done and the order is fixed.
            EXPECT_TRUE(loop.performAndWait(
                &loop,
                [&, i] {
                    EXPECT_EQ(std::this_thread::get_id(), main);
                    ran.push_back(i);
                },
                cancelled));
            ++handed;
        }
    });
    // One pump is not enough: the worker hands over its calls one at a time, so the loop keeps
    // pumping until the fifth has returned.
    while (handed < 5)
        loop.runPerforms();
    worker.join();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RunLoopPerformTest, CancellingDropsTheQueuedCallAndFreesTheWaitingThread) {
    RunLoop loop;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> waiting{false};
    bool ran = false;
    bool result = true;
    std::thread worker([&] {
        waiting = true;
        result = loop.performAndWait(
            &loop, [&] { ran = true; }, cancelled);
    });
    while (!waiting)
        std::this_thread::yield();
    // The flag goes up before the queue is cleared. The worker may not have queued its call yet;
    // in the other order it could do so after the clearing and wait forever.
    cancelled = true;
    loop.cancelPerforms(&loop);
    // result is a plain bool written by the worker, so it may be read only after the join.
    worker.join();
    loop.runPerforms();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(result);
    // Once cancelled, nothing is queued any more.
    EXPECT_FALSE(loop.performAndWait(
        &loop, [&] { ran = true; }, cancelled));
    loop.runPerforms();
    EXPECT_FALSE(ran);
}

TEST(DisplayLinkTest, QueuedCallsRunAtTheNextPerformsInOrderUnlessCancelled) {
    RunLoop loop;
    std::vector<int> order;
    // These serve as owners by address, so their equal values do not matter.
    const int kept = 0;
    const int dropped = 0;
    loop.perform(&kept, [&] {
        order.push_back(1);
        // Queued while the loop runs: the next round takes it.
        loop.perform(&kept, [&] { order.push_back(3); });
    });
    loop.perform(&dropped, [&] { order.push_back(9); });
    loop.perform(&kept, [&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    // Drops the call under this owner from the middle of the queue; the two around it keep their
    // order.
    loop.cancelPerforms(&dropped);
    loop.runPerforms();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.runPerforms();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

} // namespace
