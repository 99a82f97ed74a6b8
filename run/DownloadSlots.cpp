// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/DownloadSlots.h"

#include <algorithm>

namespace korvelin {

void DownloadSlots::start(int count, LinkSource& source, std::function<void(const Launch&)> work) {
    {
        std::lock_guard lock(mutex_);
        source_ = &source;
        work_ = std::move(work);
        jobs_.clear();
        waiting_ = 0;
        busy_ = 0;
        closed_ = false;
    }
    for (int i = 0; i < std::max(1, count); ++i) threads_.emplace_back([this] { slot(); });
}

void DownloadSlots::launched(qsizetype count) {
    if (count <= 0) return;
    {
        std::lock_guard lock(mutex_);
        waiting_ += count;
    }
    changed_.notify_all();
}

void DownloadSlots::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void DownloadSlots::join() {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

void DownloadSlots::slot() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock,
                      [this] { return !jobs_.empty() || waiting_ > 0 || (closed_ && busy_ == 0); });
        if (!jobs_.empty()) {
            runFirstJob(lock);
            continue;
        }
        if (waiting_ == 0) return;  // closed and drained: no task is left to hand out jobs
        --waiting_;
        ++busy_;
        lock.unlock();
        // Launched links are there: the source hands one over at once.
        if (std::optional<Launch> next = source_->take()) work_(*next);
        lock.lock();
        if (--busy_ == 0 && closed_ && waiting_ == 0) changed_.notify_all();
    }
}

void DownloadSlots::runAll(std::vector<std::function<void()>> jobs) {
    if (jobs.empty()) return;
    Batch batch{qsizetype(jobs.size())};
    std::unique_lock lock(mutex_);
    for (auto& job : jobs) jobs_.push_back({std::move(job), &batch});
    changed_.notify_all();
    // Works on waiting jobs, its own or others', until its own have all ended.
    while (batch.left > 0) {
        if (jobs_.empty())
            changed_.wait(lock);
        else
            runFirstJob(lock);
    }
}

void DownloadSlots::runFirstJob(std::unique_lock<std::mutex>& lock) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job.run();
    lock.lock();
    if (--job.batch->left == 0) changed_.notify_all();
}

}  // namespace korvelin
