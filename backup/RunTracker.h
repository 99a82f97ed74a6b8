#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace korvelin {

// Counts one run's tasks. `launched` belongs to the run's own thread; `finished` and `failed`
// change only under CS, which tasks also hold while they record their results.
class TRunTracker {
public:
    std::mutex CS;
    std::atomic<int> launched = 0;  // read by tasks for progress
    int finished = 0;
    int failed = 0;

    void reset();
    void launch() { ++launched; }

    // Counts a task finished; `record` runs under CS first, so results and counts move together.
    template <typename Record>
    void finish(bool ok, Record&& record) {
        {
            std::lock_guard lock(CS);
            record();
            ++finished;
            if (!ok) ++failed;
        }
        allFinished_.notify_all();
    }
    void finish(bool ok) {
        finish(ok, [] {});
    }

    // Blocks the run's thread until every launched task has finished. Call after the last launch.
    void waitAll();

    struct Counts {
        int finished;
        int failed;
    };
    Counts counts();

private:
    std::condition_variable allFinished_;
};

}  // namespace korvelin
