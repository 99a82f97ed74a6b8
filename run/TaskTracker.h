// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace korvelin {

struct TaskCounts {
    int launched = 0;
    int finished = 0;  // failed and stopped ones included
    int failed = 0;
    int kept = 0;     // succeeded without fetching: the file was there already
    int stopped = 0;  // ended by a stop before their work was done: neither saved nor failed
};

// Counts one run's tasks. The run's own thread launches; tasks finish from any thread. A task
// may finish before its launch is counted: compare the counts only after the walk.
class TaskTracker {
public:
    void reset() {
        std::lock_guard lock(mutex_);
        launched_ = 0;
        finished_ = failed_ = kept_ = stopped_ = 0;
        firstFailure_.clear();
    }

    void launch() { ++launched_; }

    // Counts a task finished; a success may say it kept a file, a failure brings its reason.
    void finish(bool ok, const QString& why = {}, bool kept = false) {
        bool all;
        {
            std::lock_guard lock(mutex_);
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

    // Blocks until every launched task has finished. Call after the last launch.
    void waitAll() {
        std::unique_lock lock(mutex_);
        allFinished_.wait(lock, [this] { return finished_ >= launched_; });
    }

    TaskCounts counts() const {
        std::lock_guard lock(mutex_);
        return {launched_.load(), finished_, failed_, kept_, stopped_};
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
    QString firstFailure_;
};

}  // namespace korvelin
