// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Executor.h"

namespace korvelin {

Executor::~Executor() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    posted_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

int Executor::threads() const {
    std::lock_guard lock(mutex_);
    return int(threads_.size());
}

void Executor::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(job));
    // Each job waiting needs a thread of its own: a job may wait for another one to end.
    if (waiting_.size() <= size_t(idle_))
        posted_.notify_one();
    else
        threads_.emplace_back([this] { work(); });
}

void Executor::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (waiting_.empty()) {
            if (ending_) return;
            ++idle_;
            posted_.wait(lock, [this] { return !waiting_.empty() || ending_; });
            --idle_;
            continue;
        }
        std::function<void()> job = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what it holds goes outside the lock
        lock.lock();
    }
}

}  // namespace korvelin
