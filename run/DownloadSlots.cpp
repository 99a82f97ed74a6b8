// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/DownloadSlots.h"

#include <algorithm>

namespace korvelin {

DownloadSlots::DownloadSlots(int count, Executor& threads) {
    // A count of zero or less still gives one slot; with none, launched links would never be taken
    // and join() would wait forever.
    const int wanted = std::max(1, count);
    slots_.reserve(size_t(wanted));
    for (int i = 0; i < wanted; ++i) slots_.push_back(threads.run([this] { slot(); }));
}

DownloadSlots::~DownloadSlots() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that a slot that has just found nothing to do cannot miss the
        // wake-up.
        ending_ = true;
    }
    changed_.notify_all();
    slots_.clear();  // each waits for its slot to end
}

DownloadSlots::Lane& DownloadSlots::open(LinkSource& source,
                                         std::function<void(const Launch&)> work) {
    std::lock_guard lock(mutex_);
    // Plain new, as the constructor is private to std::make_unique. The list holds pointers, so
    // the reference returned stays valid while other lanes come and go.
    lanes_.push_back(std::unique_ptr<Lane>(new Lane(*this, source, std::move(work))));
    return *lanes_.back();
}

void DownloadSlots::Lane::launched(qsizetype count) {
    if (count <= 0) return;
    {
        std::lock_guard lock(owner_.mutex_);
        // Both counts move together under the lock: backlog_ is the sum of waiting_ over the
        // lanes.
        waiting_ += count;
        owner_.backlog_ += count;
    }
    owner_.changed_.notify_all();
}

void DownloadSlots::Lane::close() {
    {
        std::lock_guard lock(owner_.mutex_);
        closed_ = true;
    }
    owner_.changed_.notify_all();
}

void DownloadSlots::Lane::join() {
    // Kept apart from the lane, because removing the entry below destroys this object while the
    // lock is still held.
    DownloadSlots& owner = owner_;
    std::unique_lock lock(owner.mutex_);
    owner.changed_.wait(lock, [this] { return drained(); });
    // The lane goes with its entry: nothing refers to it any more.
    owner.lanes_.remove_if(
        [this](const std::unique_ptr<Lane>& lane) { return lane.get() == this; });
}

qsizetype DownloadSlots::backlog() const {
    std::lock_guard lock(mutex_);
    return backlog_;
}

int DownloadSlots::idle() const {
    std::lock_guard lock(mutex_);
    return int(slots_.size()) - working_;
}

DownloadSlots::Lane* DownloadSlots::laneWithWork() {
    for (const auto& lane : lanes_)
        if (lane->waiting_ > 0) return lane.get();
    return nullptr;
}

void DownloadSlots::slot() {
    std::unique_lock lock(mutex_);
    // Batch jobs come first, then links, and the end last, so work already queued is still done
    // after ending_ is set.
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || backlog_ > 0 || ending_; });
        if (!jobs_.empty()) {
            ++working_;
            runFirstJob(lock);
            --working_;
            continue;
        }
        if (Lane* lane = laneWithWork()) {
            --lane->waiting_;
            --backlog_;
            // Raised before the lock is let go: with waiting_ already lowered, busy_ alone keeps
            // drained() false and the lane alive during the work.
            ++lane->busy_;
            ++working_;
            lock.unlock();
            // Launched links are there: the source hands one over at once.
            if (std::optional<Launch> next = lane->source_.take()) lane->work_(*next);
            lock.lock();
            --working_;
            if (--lane->busy_ == 0 && lane->drained()) changed_.notify_all();
            continue;
        }
        if (ending_) return;
    }
}

void DownloadSlots::runAll(std::vector<std::function<void()>> jobs) {
    if (jobs.empty()) return;
    // Lives on this stack while the jobs point to it, which holds because the loop below leaves
    // only at zero.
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

// The job runs unlocked, so others can take jobs meanwhile. Of a batch of three, only the job that
// brings left from 1 to 0 wakes the waiting runAll().
void DownloadSlots::runFirstJob(std::unique_lock<std::mutex>& lock) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job.run();
    lock.lock();
    if (--job.batch->left == 0) changed_.notify_all();
}

}  // namespace korvelin
