// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "http/Pacer.h"

using namespace korvelin;
using namespace std::chrono_literals;

namespace {

TEST(PacerRefusal, RefusesOnlyAfterFailingForTheWholeTimeWithoutASuccess) {
    // Failing for 0.1 s twice, with a success between, is not failing for the 1.5 s refusal
    // time; the margin is wide so that a busy machine cannot make it so.
    Pacer pacer(2, {}, 1.5);
    ASSERT_TRUE(pacer.acquire());
    pacer.release(false);
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(pacer.acquire());
    pacer.release(true);  // a success starts the count again
    ASSERT_TRUE(pacer.acquire());
    pacer.release(false);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(pacer.refused());
    EXPECT_FALSE(pacer.sleepFor(10));  // ends when the time is up, not after ten seconds
    EXPECT_TRUE(pacer.refused());
    EXPECT_FALSE(pacer.acquire(Pacer::Lane::List));
}

TEST(PacerLanes, ListPagesWaitOutPausesButNeverQueueBehindDownloads) {
    Pacer pacer(1, {});
    ASSERT_TRUE(pacer.acquire());  // the one download slot is taken
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(pacer.acquire(Pacer::Lane::List));  // queued behind the slot, it would hang
    pacer.release(true, Pacer::Lane::List);
    pacer.release(true);

    pacer.throttle(0.15);
    ASSERT_TRUE(pacer.acquire(Pacer::Lane::List));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 140ms);
}

TEST(PacerLanes, AFreedSlotGoesToARequestWaitingForIt) {
    Pacer pacer(1, {});
    ASSERT_TRUE(pacer.acquire());
    std::atomic<int> got = 0;
    std::thread second([&] { got = pacer.acquire() ? 1 : -1; });
    // The second request is surely in the pacer, waiting for the slot, before it is looked at.
    while (pacer.waiting() == 0 && got == 0) std::this_thread::yield();
    EXPECT_EQ(got, 0);
    pacer.release(true);
    second.join();  // a lost wake-up would hang here
    EXPECT_EQ(got, 1);
    pacer.release(true);
}

// Starts are spaced by the rate whatever the slots allow: a lower bound on the time taken.
TEST(PacerShape, AMaximumRateSpacesTheStartsOfRequests) {
    Pacer pacer(8, {}, 0, {50});
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(pacer.acquire(i % 2 ? Pacer::Lane::List : Pacer::Lane::Task));
        pacer.release(true, i % 2 ? Pacer::Lane::List : Pacer::Lane::Task);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5 * 20ms - 1ms);
}

}  // namespace
