// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvelin::sample {

// Whether the service is stopping, for answers that take their time (a drip, a hang, an endless
// body): they end as soon as it stops.
class ServiceStop {
public:
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
    }
    bool stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }
    // Waits `wait`; false when the service stops meanwhile.
    bool pause(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return !stopped_.wait_for(lock, wait, [this] { return stopping_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
};

}  // namespace korvelin::sample
