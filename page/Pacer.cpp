/*
 * Limits how many requests run at once and holds them back during a pause. Callers pair each
 * successful acquire() with one release(), and call throttle() when told to slow down. One mutex
 * guards the counts, and one condition variable wakes waiters on a change or a stop.
 */
#include "page/Pacer.h"

#include <algorithm>

namespace korvelin {

namespace {
Pacer::Clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<Pacer::Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
}
}  // namespace

Pacer::Pacer(int maxConcurrent, std::stop_token stop)
    : stop_(std::move(stop)), max_(std::max(1, maxConcurrent)), limit_(max_) {}

bool Pacer::acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_.stop_requested()) return false;
        if (Clock::now() < pauseUntil_) {
            // The predicate stays false, so only the deadline or a stop ends this wait; the loop
            // then rereads a pause that may have grown.
            changed_.wait_until(lock, stop_, pauseUntil_, [] { return false; });
            continue;
        }
        if (active_ < limit_) break;
        changed_.wait(lock, stop_,
                      [this] { return active_ < limit_ || Clock::now() < pauseUntil_; });
    }
    ++active_;
    return true;
}

void Pacer::release(bool success) {
    {
        std::lock_guard lock(mutex_);
        --active_;
        // At limit 4, four successes raise it to 5, and the next step needs five.
        if (success && ++successes_ >= limit_) {
            successes_ = 0;
            limit_ = std::min(max_, limit_ + 1);
        }
    }
    changed_.notify_all();
}

void Pacer::throttle(double pauseSeconds) {
    {
        std::lock_guard lock(mutex_);
        limit_ = std::max(1, limit_ / 2);
        successes_ = 0;
        // A shorter pause never cuts a longer one.
        pauseUntil_ = std::max(pauseUntil_, Clock::now() + toDuration(pauseSeconds));
    }
    changed_.notify_all();
}

bool Pacer::sleepFor(double seconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, stop_, toDuration(seconds), [] { return false; });
    return !stop_.stop_requested();
}

bool Pacer::pausing() const {
    std::lock_guard lock(mutex_);
    return Clock::now() < pauseUntil_;
}

int Pacer::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

}  // namespace korvelin
