// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/PageWindow.h"

#include <algorithm>

namespace korvelin {

PageWindow::PageWindow(int depth, int first, int end, Fetch fetch)
    : depth_(std::max(1, depth)),
      end_(end),
      fetch_(std::move(fetch)),
      next_(first),
      wanted_(first) {
    threads_.reserve(size_t(depth_));
    for (int i = 0; i < depth_; ++i) threads_.emplace_back([this] { work(); });
}

PageWindow::~PageWindow() {
    abandon();
    for (auto& t : threads_) t.join();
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

Expected<LinkList> PageWindow::take(int page) {
    std::unique_lock lock(mutex_);
    // Asking for page p shows that the walk went on past p - 1: p + depth - 1 may go out now.
    wanted_ = page;
    changed_.notify_all();
    changed_.wait(lock, [&] { return abandoned_ || arrived_.contains(page); });
    if (!arrived_.contains(page)) return transferFailure(Failure::Cancelled);
    return std::move(arrived_.extract(page).mapped());
}

void PageWindow::work() {
    for (;;) {
        int page;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(
                lock, [this] { return abandoned_ || (next_ < end_ && next_ < wanted_ + depth_); });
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
