// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <thread>

namespace korvelin {

// Runs one piece of work on a thread of its own, one step below normal priority, so a run
// never slows the window. Destroying it waits for the work to return.
class BackgroundThread {
public:
    explicit BackgroundThread(std::function<void()> work);
    ~BackgroundThread();
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

private:
    std::function<void()> work_;  // stored before the thread starts
    std::thread thread_;
};

}  // namespace korvelin
