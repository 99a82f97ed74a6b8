/*
 * Tasks pass through one mutex-guarded queue to workers that loop in work() until the pool is
 * closing and the queue is empty.
 */
#include "run/TaskPool.h"

#include <algorithm>

namespace korvelin {

TaskPool::TaskPool(int threads) {
    threads_.reserve(size_t(std::max(1, threads)));
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        // Set under the mutex, so no worker can check the flag, miss the notification and then
        // sleep forever.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void TaskPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void TaskPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs unlocked, so other workers can take tasks meanwhile.
        task();
    }
}

}  // namespace korvelin
