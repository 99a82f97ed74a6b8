// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace korvelin {

struct TaskCounts {
    int launched = 0;
    int finished = 0;  // failed and stopped ones included
    int failed = 0;
    int kept = 0;     // succeeded without fetching: the file was there already
    int stopped = 0;  // ended by a stop before their work was done: neither saved nor failed
};

// Counts one run's tasks and keeps what they produced. The run's own thread launches; tasks
// finish from any thread. The lock is private, so results and counts only ever move together.
// A task may finish before its launch is counted: compare the counts only after the walk.
template <typename Result>
class TaskTracker {
public:
    void reset() {
        std::lock_guard lock(mutex_);
        launched_ = 0;
        finished_ = failed_ = kept_ = stopped_ = 0;
        results_.clear();
    }

    void launch() { ++launched_; }

    // Counts a task finished; a success may bring its result or say it kept a file, a failure
    // brings its reason.
    void finish(bool ok, std::optional<Result> result = std::nullopt, const QString& why = {},
                bool kept = false) {
        bool all;
        {
            std::lock_guard lock(mutex_);
            if (result) results_.push_back(std::move(*result));
            ++finished_;
            if (ok && kept) ++kept_;
            if (!ok && failed_++ == 0) firstFailure_ = why;
            all = finished_ >= launched_;
        }
        // Only the last task wakes the run: not one wake-up per article.
        if (all) allFinished_.notify_all();
    }

    // Counts a task finished that a stop ended before it had done its work.
    void finishStopped() {
        bool all;
        {
            std::lock_guard lock(mutex_);
            ++finished_;
            ++stopped_;
            all = finished_ >= launched_;
        }
        if (all) allFinished_.notify_all();
    }

    // Makes room for the results of every launched task at once, so the table that is
    // complete at the end of a large run is not twice the size it needs. Call after the walk.
    void reserveResults() {
        std::lock_guard lock(mutex_);
        results_.reserve(size_t(launched_.load()));
    }

    // Blocks until every launched task has finished. Call after the last launch.
    void waitAll() {
        std::unique_lock lock(mutex_);
        allFinished_.wait(lock, [this] { return finished_ >= launched_; });
    }

    TaskCounts counts() const {
        std::lock_guard lock(mutex_);
        return {launched_.load(), finished_, failed_, kept_, stopped_};
    }

    // Hands over the results in the order their tasks finished; call after waitAll(). They
    // move rather than copy: a large run holds one row per article.
    std::vector<Result> takeResults() {
        std::lock_guard lock(mutex_);
        return std::move(results_);
    }

    // Why the first failed task failed; empty when none did.
    QString firstFailure() const {
        std::lock_guard lock(mutex_);
        return firstFailure_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable allFinished_;
    std::atomic<int> launched_ = 0;
    int finished_ = 0;
    int failed_ = 0;
    int kept_ = 0;
    int stopped_ = 0;
    std::vector<Result> results_;
    QString firstFailure_;
};

}  // namespace korvelin
