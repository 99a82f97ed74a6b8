// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>

#include "run/DownloadSlots.h"

using namespace korvelin;

namespace {

// Links known at once, handed out in order.
class ListedLinks : public LinkSource {
public:
    explicit ListedLinks(int count) : count_(count) {}
    End launch(PageAccess&, const Launched&) override { return {}; }
    std::optional<Launch> take() override {
        std::lock_guard lock(mutex_);
        if (next_ == count_) return std::nullopt;
        const int number = next_++;
        return Launch{number, QString::number(number)};
    }

private:
    std::mutex mutex_;
    const int count_;
    int next_ = 0;
};

// A task's batch is done by the task's own slot when it is the only one: no batch waits for a
// free thread.
TEST(DownloadSlotsTest, ABatchOfTheOnlySlotIsDoneByItself) {
    ListedLinks links(3);
    DownloadSlots downloadSlots;
    std::atomic<int> jobsDone = 0;
    std::atomic<int> tasksDone = 0;
    downloadSlots.start(1, links, [&](const Launch&) {
        std::vector<std::function<void()>> jobs(4, [&] { ++jobsDone; });
        downloadSlots.runAll(std::move(jobs));
        ++tasksDone;
    });
    downloadSlots.launched(3);
    downloadSlots.close();
    downloadSlots.join();
    EXPECT_EQ(tasksDone.load(), 3);
    EXPECT_EQ(jobsDone.load(), 12);
}

// An idle slot takes jobs of a batch: two jobs that each wait for the other end only when both
// run at once.
TEST(DownloadSlotsTest, AnIdleSlotWorksOnAnotherSlotsBatch) {
    ListedLinks links(1);
    DownloadSlots downloadSlots;
    std::latch bothRunning(2);
    std::atomic<int> jobsDone = 0;
    downloadSlots.start(2, links, [&](const Launch&) {
        std::vector<std::function<void()>> jobs(2, [&] {
            bothRunning.arrive_and_wait();
            ++jobsDone;
        });
        downloadSlots.runAll(std::move(jobs));
    });
    downloadSlots.launched(1);
    downloadSlots.close();
    downloadSlots.join();
    EXPECT_EQ(jobsDone.load(), 2);
}

}  // namespace
