// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "util/Expected.h"

namespace korvelin {

// Work that many threads hand in and that is done in batches, as a database's group commit
// shares one log write and one sync among the writers waiting for it: a thread that finds no
// batch under way does the next one, with every item handed in meanwhile; the others wait for
// the batch that holds theirs. Each item's outcome is its batch's.
template <typename Item>
class Batches {
public:
    using Run = std::function<Outcome(std::vector<Item>&)>;

    explicit Batches(Run run) : run_(std::move(run)) {}
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;

    // Returns once the batch holding `item` is done.
    Outcome submit(Item item) {
        std::unique_lock lock(mutex_);
        waiting_.push_back(std::move(item));
        // The batch this item goes out with: the next one to start.
        const std::uint64_t mine = started_ + 1;
        ++results_.try_emplace(mine, Done{}, 0).first->second.second;
        while (finished_ < mine) {
            if (running_) {
                done_.wait(lock);
                continue;
            }
            running_ = true;
            std::vector<Item> batch = std::exchange(waiting_, {});
            const std::uint64_t number = ++started_;
            lock.unlock();
            Outcome result = run_(batch);
            lock.lock();
            running_ = false;
            finished_ = number;
            results_.try_emplace(number, Done{}, 0).first->second.first = std::move(result);
            done_.notify_all();
        }
        auto it = results_.find(mine);
        Outcome result = it->second.first;
        if (--it->second.second == 0) results_.erase(it);
        return result;
    }

private:
    const Run run_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Item> waiting_;
    bool running_ = false;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
    // Each batch's outcome until every item in it has been told, and how many are still to be.
    std::map<std::uint64_t, std::pair<Outcome, int>> results_;
};

}  // namespace korvelin
