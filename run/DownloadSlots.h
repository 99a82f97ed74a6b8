// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "run/LinkSource.h"
#include "util/Executor.h"
#include "util/SideBySide.h"

namespace korvelin {

// The download slots: a fixed set of jobs on the run's threads that take the links of runs' sources
// and do their tasks, and the jobs of a batch a task hands out (runAll(), such as the pictures of
// an article) before the next link: what an article started is finished first. A run alone makes
// its own set; a run of many blogs shares one among every blog, so that the threads are as many as
// the downloads at once whatever the number of blogs.
class DownloadSlots final : public SideBySide {
public:
    // Starts `count` slots (at least one) on `threads`, which wait for work until the object
    // goes.
    DownloadSlots(int count, Executor& threads);
    // Every lane must have been joined.
    ~DownloadSlots() override;
    DownloadSlots(const DownloadSlots&) = delete;
    DownloadSlots& operator=(const DownloadSlots&) = delete;

    // One run's links. Slots take links of the lane opened first before those of later ones, so
    // that a run under way finishes before the next takes the slots.
    class Lane {
    public:
        // `count` more links are in the source, to be taken without waiting.
        void launched(qsizetype count);
        // No link follows.
        void close();
        // Waits until the lane is closed, every link is taken and each one's work has ended; then
        // the lane is done with.
        void join();

    private:
        friend class DownloadSlots;
        Lane(DownloadSlots& owner, LinkSource& source, std::function<void(const Launch&)> work)
            : owner_(owner), source_(source), work_(std::move(work)) {}
        bool drained() const { return closed_ && waiting_ == 0 && busy_ == 0; }

        DownloadSlots& owner_;
        LinkSource& source_;
        const std::function<void(const Launch&)> work_;
        qsizetype waiting_ = 0;  // links launched and not taken yet
        int busy_ = 0;           // slots working on a link of this lane
        bool closed_ = false;
    };

    // A lane whose links the slots take from `source` and hand to `work`.
    Lane& open(LinkSource& source, std::function<void(const Launch&)> work);
    // Links launched and not taken yet, over every lane.
    qsizetype backlog() const;
    // Slots working on nothing.
    int idle() const;

    void runAll(std::vector<std::function<void()>> jobs) override;

private:
    struct Batch {
        qsizetype left;
    };
    struct Job {
        std::function<void()> run;
        Batch* batch;
    };
    void slot();
    // Runs the first job waiting, the lock held on entry and exit.
    void runFirstJob(std::unique_lock<std::mutex>& lock);
    // The first lane with a link waiting; null when none has.
    Lane* laneWithWork();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::list<std::unique_ptr<Lane>> lanes_;  // in the order they were opened
    qsizetype backlog_ = 0;
    int working_ = 0;  // slots on a link or a job, not waiting for one
    bool ending_ = false;
    std::vector<Pending<void>> slots_;
};

}  // namespace korvelin
