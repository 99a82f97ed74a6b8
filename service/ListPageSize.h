// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <atomic>

namespace korvelin {

// How many links a full list page of a host shows, as far as is known: the ListPageSize
// setting, or what the walks on the host have learned. A page the service followed with a page
// of new links was full, so the fewest new links such a page brought is as many as a full page
// needs at most; a setting larger than that gives way to it. A page with fewer links than a full
// one is the list's last. Shared by every walk on a host; any thread.
class ListPageSize {
public:
    // `setting`: the ListPageSize setting; 0: not known until learned.
    explicit ListPageSize(int setting = 0) : setting_(setting) {}

    // Links a full page shows; 0 while nothing is known.
    int full() const;
    // A page that brought `links` new links was followed by a page with links not seen before.
    void followedByMore(qsizetype links);

private:
    const int setting_;
    std::atomic<int> learned_ = 0;  // 0: nothing learned yet
};

}  // namespace korvelin
