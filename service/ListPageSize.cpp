// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ListPageSize.h"

#include <algorithm>

namespace korvelin {

// Combines the setting with the smallest count learned from pages that had a successor: a setting
// of 50 with 30 learned gives 30, a setting of 20 stays 20.
int ListPageSize::full() const {
    const int learned = learned_.load(std::memory_order_relaxed);
    if (learned == 0) return setting_;
    return setting_ == 0 ? learned : std::min(setting_, learned);
}

void ListPageSize::followedByMore(qsizetype links) {
    if (links <= 0) return;
    const int count = int(std::min<qsizetype>(links, 1 << 30));
    int seen = learned_.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so a smaller count from another thread ends the loop and the
    // minimum never rises.
    while ((seen == 0 || count < seen) &&
           !learned_.compare_exchange_weak(seen, count, std::memory_order_relaxed)) {
    }
}

}  // namespace korvelin
