// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <mutex>
#include <utility>
#include <vector>

namespace korvelin {

// What a run's tasks produced, in the order they finished: tasks add from any thread.
template <typename Result>
class TaskResults {
public:
    void clear() {
        std::lock_guard lock(mutex_);
        results_.clear();
    }
    void add(Result result) {
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
    }
    // Makes room for `count` results at once, so the table that is complete at the end of a
    // large run is not twice the size it needs. Called once the number of tasks is known.
    void reserve(qsizetype count) {
        std::lock_guard lock(mutex_);
        results_.reserve(size_t(count));
    }
    // Hands them over once every task has finished. They move rather than copy: a large run
    // holds one row per article.
    std::vector<Result> take() {
        std::lock_guard lock(mutex_);
        return std::move(results_);
    }

private:
    std::mutex mutex_;
    std::vector<Result> results_;
};

}  // namespace korvelin
