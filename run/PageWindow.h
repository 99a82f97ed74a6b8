// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <vector>

#include "http/TransferFailure.h"
#include "service/LinkList.h"
#include "util/Executor.h"

namespace korvelin {

// Fetches the pages after the one a walk has read, on threads of the run, so that the pages the
// walk will want are under way while it still decides in page order. The walk says how far the
// window may reach (reach()); taking a page reaches it too. Pages are requested in order and
// handed out in order; a page never taken is discarded.
class PageWindow {
public:
    using Fetch = std::function<Expected<LinkList>(int page, std::stop_token abandon)>;

    // Fetches pages first, first + 1, … below `end`, as far as the window reaches, on `threads`.
    PageWindow(int first, int end, Fetch fetch, Executor& threads);
    // Abandons what was not taken and waits for the fetchers.
    ~PageWindow();
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    // Pages below `limit` may be requested from now on, up to `parallel` at once. Neither ever
    // shrinks.
    void reach(int limit, int parallel);
    // Page `page` once it has arrived; pages are taken one after another, from `first` on.
    // Cancelled once the window is abandoned.
    Expected<LinkList> take(int page);
    // Requests no further page and drops those fetched and not taken; requests under way end as
    // soon as they may.
    void abandon();

private:
    void work();

    const int end_;
    const Fetch fetch_;
    Executor& threads_;
    std::stop_source abandon_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool abandoned_ = false;
    int next_;   // the next page to request
    int limit_;  // pages below it may be requested
    std::map<int, Expected<LinkList>> arrived_;
    std::vector<Pending<void>> fetchers_;  // one per page that may be under way at once
};

}  // namespace korvelin
