// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <vector>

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
    Executor threads;
    DownloadSlots downloadSlots(1, threads);
    std::atomic<int> jobsDone = 0;
    std::atomic<int> tasksDone = 0;
    DownloadSlots::Lane& lane = downloadSlots.open(links, [&](const Launch&) {
        std::vector<std::function<void()>> jobs(4, [&] { ++jobsDone; });
        downloadSlots.runAll(std::move(jobs));
        ++tasksDone;
    });
    lane.launched(3);
    lane.close();
    lane.join();
    EXPECT_EQ(tasksDone.load(), 3);
    EXPECT_EQ(jobsDone.load(), 12);
}

// An idle slot takes jobs of a batch: two jobs that each wait for the other end only when both
// run at once.
TEST(DownloadSlotsTest, AnIdleSlotWorksOnAnotherSlotsBatch) {
    ListedLinks links(1);
    Executor threads;
    DownloadSlots downloadSlots(2, threads);
    std::latch bothRunning(2);
    std::atomic<int> jobsDone = 0;
    DownloadSlots::Lane& lane = downloadSlots.open(links, [&](const Launch&) {
        std::vector<std::function<void()>> jobs(2, [&] {
            bothRunning.arrive_and_wait();
            ++jobsDone;
        });
        downloadSlots.runAll(std::move(jobs));
    });
    lane.launched(1);
    lane.close();
    lane.join();
    EXPECT_EQ(jobsDone.load(), 2);
}

// Runs share the slots: the run that opened its lane first has its links taken first, so it
// finishes before a later one takes the slots; each lane ends on its own.
TEST(DownloadSlotsTest, LanesShareTheSlotsTheEarlierRunFirst) {
    Executor threads;
    DownloadSlots downloadSlots(1, threads);
    std::mutex mutex;
    std::vector<QString> order;
    std::latch holding(1);
    std::latch release(1);
    // The one slot is held by a link of an earlier run while both runs launch theirs. A batch
    // from runAll() would not do: its caller may run the job itself and leave the slot free.
    ListedLinks held(1);
    DownloadSlots::Lane& holder = downloadSlots.open(held, [&](const Launch&) {
        holding.count_down();
        release.wait();
    });
    holder.launched(1);
    holder.close();
    holding.wait();
    ListedLinks first(2), second(2);
    const auto work = [&](const QString& run) {
        return [&, run](const Launch& launch) {
            std::lock_guard lock(mutex);
            order.push_back(run + launch.link);
        };
    };
    DownloadSlots::Lane& a = downloadSlots.open(first, work(QStringLiteral("a")));
    DownloadSlots::Lane& b = downloadSlots.open(second, work(QStringLiteral("b")));
    b.launched(2);
    a.launched(2);
    b.close();
    a.close();
    release.count_down();
    b.join();
    a.join();
    holder.join();
    EXPECT_EQ(order, (std::vector<QString>{"a0", "a1", "b0", "b1"}));
    EXPECT_EQ(downloadSlots.backlog(), 0);
}

}  // namespace
