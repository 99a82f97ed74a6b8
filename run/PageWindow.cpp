// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/PageWindow.h"

#include <algorithm>

namespace korvelin {

PageWindow::PageWindow(int first, int end, Fetch fetch, Executor& threads)
    : end_(end), fetch_(std::move(fetch)), threads_(threads), next_(first), limit_(first) {}

PageWindow::~PageWindow() {
    abandon();
    fetchers_.clear();  // each waits for its fetcher to end
}

void PageWindow::abandon() {
    std::map<int, Expected<LinkList>> untaken;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        // Pages fetched ahead and never taken: on a fat list they are tens of MiB each, and the
        // run's downloads go on for long after the walk.
        untaken.swap(arrived_);
    }
    changed_.notify_all();
    abandon_.request_stop();  // outside the lock: it runs the waiting requests' callbacks
}

void PageWindow::reach(int limit, int parallel) {
    {
        std::lock_guard lock(mutex_);
        if (abandoned_) return;
        limit_ = std::max(limit_, limit);
        while (int(fetchers_.size()) < std::max(1, parallel))
            fetchers_.push_back(threads_.run([this] { work(); }));
    }
    changed_.notify_all();
}

Expected<LinkList> PageWindow::take(int page) {
    // Asking for a page shows it is wanted, however far the window was told to reach.
    reach(page + 1, 1);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || arrived_.contains(page); });
    if (!arrived_.contains(page)) return transferFailure(Failure::Cancelled);
    return std::move(arrived_.extract(page).mapped());
}

void PageWindow::work() {
    for (;;) {
        int page;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return abandoned_ || (next_ < end_ && next_ < limit_); });
            if (abandoned_) return;
            page = next_++;
        }
        auto links = fetch_(page, abandon_.get_token());
        {
            std::lock_guard lock(mutex_);
            if (abandoned_) return;  // nobody takes it: freed on the way out
            arrived_.emplace(page, std::move(links));
        }
        changed_.notify_all();
    }
}

}  // namespace korvelin
