// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "run/PageWindow.h"

using namespace korvelin;
using namespace std::chrono_literals;

namespace {

// The window alone: once the walk has ended, a page asked for is a failure rather than a wait,
// and no page beyond the look-ahead was requested.
TEST(PageWindowTest, APageAskedForAfterAbandoningIsCancelled) {
    std::atomic<int> fetched = 0;
    Executor threads;
    PageWindow window(
        0, 100,
        [&](int number, std::stop_token) {
            ++fetched;
            return Expected<LinkList>(LinkList{QString::number(number)});
        },
        threads);
    window.reach(3, 3);
    ASSERT_TRUE(window.take(0).ok());
    while (fetched < 3) std::this_thread::sleep_for(1ms);
    window.abandon();
    const auto late = window.take(5);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().code(), Failure::Cancelled);
    EXPECT_EQ(fetched.load(), 3);
}

}  // namespace
