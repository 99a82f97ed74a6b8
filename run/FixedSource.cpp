// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FixedSource.h"

namespace korvelin {

LinkSource::End FixedSource::launch(PageAccess&, const Launched& launched) {
    for (qsizetype i = 0; i < links_.size(); ++i) {
        {
            std::lock_guard lock(mutex_);
            // Counted before launched() announces it, so that whoever is told of the link finds
            // take() ready.
            ++launched_;
        }
        added_.notify_one();
        launched(1, false);
    }
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    added_.notify_all();
    return {};
}

std::optional<Launch> FixedSource::take() {
    std::unique_lock lock(mutex_);
    added_.wait(lock, [this] { return closed_ || taken_ < launched_; });
    // After the wait, equal counts mean the list is closed and used up; a link launched before
    // closing is still handed out.
    if (taken_ == launched_) return std::nullopt;
    const qsizetype number = taken_++;
    return Launch{int(number), links_[number]};
}

}  // namespace korvelin
