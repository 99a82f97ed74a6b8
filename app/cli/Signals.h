// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace korvelin {

// Turns SIGINT and SIGTERM into a clean stop: the first one calls the stop function (the run
// ends its transfers, finishes what it saved and prints its summary); a second one ends the
// program at once with 128 + its number. Before any stop function was given (while the command
// line and the input lists are read, from a FIFO that no one writes to, say) nothing is under
// way to finish: the first one ends the program at once too. Construct it first thing in main,
// before any other thread starts: the signals are blocked in every thread and read by this object's
// own thread.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // What the first signal calls, from the signal thread; called at once if one came already.
    // Clear it (onStop({})) before what it calls goes away.
    void onStop(std::function<void()> stop);
    // The first signal received, 0 when none: the program's exit status is then 128 + it.
    int received() const { return received_; }

private:
    void watch();

    int signalFd_ = -1;
    int wakeFd_ = -1;  // tells the thread to end
    std::atomic<int> received_ = 0;
    std::mutex mutex_;
    std::function<void()> stop_;
    bool running_ = false;  // a stop function was given: a first signal no longer ends at once
    std::thread thread_;
};

}  // namespace korvelin
