// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/Pacer.h"

#include <algorithm>

namespace korvelin {

namespace {
// Counts a caller as waiting while it is in a wait of the pacer, under its lock.
struct WaitingCaller {
    // `count` is guarded by the pacer's mutex, so declare this after the lock: it is then
    // destroyed, and the count lowered, while the lock is still held.
    explicit WaitingCaller(int& count) : count_(count) { ++count_; }
    ~WaitingCaller() { --count_; }
    int& count_;
};

Pacer::Clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<Pacer::Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
}
}  // namespace

// Returning says only that something may have changed, not what: callers loop and check stop,
// refusal, pause and slot afresh. `stop_` wakes the wait by itself, while `abandon` needs the
// caller's stop_callback, which runs changed().
template <typename Ready>
void Pacer::waitLocked(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                       Clock::time_point until, const std::stop_token& abandon, Ready ready) {
    // Read under the lock, so a changed() that comes during the wait makes `woken` true. Without
    // it, callers whose `ready` is always false would sleep on through the news.
    const std::uint64_t seen = generation_;
    const auto woken = [&] { return generation_ != seen || abandon.stop_requested() || ready(); };
    // max() stands for no deadline, as refusalDeadlineLocked() gives it.
    if (until == Clock::time_point::max())
        cv.wait(lock, stop_, woken);
    else
        cv.wait_until(lock, stop_, until, woken);
}

// The limit starts at its maximum, which is at least 1. With a maxRate of 10 the spacing is 1.05 s
// / 10 = 105 ms.
Pacer::Pacer(int maxConcurrent, std::stop_token stop, double refusalSeconds, PaceShape shape)
    : stop_(std::move(stop)),
      max_(std::max(1, maxConcurrent)),
      refusal_(refusalSeconds > 0 ? std::optional(toDuration(refusalSeconds)) : std::nullopt),
      spacing_(shape.maxRate > 0 ? std::optional(toDuration(
                                       (1.0 + std::chrono::duration<double>(kRateMargin).count()) /
                                       shape.maxRate))
                                 : std::nullopt),
      listsTakeSlots_(shape.listsTakeSlots),
      limit_(max_) {}

bool Pacer::acquire(Lane lane, std::stop_token abandon, bool again) {
    // Before the lock: the callback runs at once when the caller has given up already.
    std::stop_callback wake(abandon, [this] { changed(); });
    // Declared after `wake`, so the mutex is released before `wake` is destroyed: that destructor
    // waits for a callback running on another thread, which needs the same mutex in changed().
    std::unique_lock lock(mutex_);
    // The retry moves from betweenTries_ to acquiring_ under one hold of the lock, so admit()
    // cannot see it missing from both. It is counted off even when this call then fails.
    if (again) --betweenTries_;
    // Counts as asked for while it waits, so that no run is let in on a slot it will take.
    const WaitingCaller asked(acquiring_);
    const WaitingCaller waiting(waiting_);
    for (;;) {
        const auto now = Clock::now();
        if (stop_.stop_requested() || abandon.stop_requested() || refusedLocked(now)) return false;
        const Clock::time_point refusal = refusalDeadlineLocked();
        if (now < pauseUntil_) {
            waitLocked(changed_, lock, std::min(refusal, pauseUntil_), abandon,
                       [] { return false; });
            continue;
        }
        if (takesSlot(lane) && !slotOpenLocked(lane)) {
            // While this is above 0, slotOpenLocked() is false for every task, which is how list
            // pages get ahead.
            if (lane == Lane::List) ++listsWaiting_;
            waitLocked(slotFree_, lock, refusal, abandon,
                       [this, lane] { return slotOpenLocked(lane); });
            // Tasks held back behind list pages look again once none waits.
            if (lane == Lane::List && --listsWaiting_ == 0) slotFree_.notify_all();
            continue;
        }
        // No slot is held during this wait; another caller may take the one seen open, hence the
        // fresh look from the top.
        if (spacing_ && now < nextGrant_) {
            waitLocked(changed_, lock, std::min(refusal, nextGrant_), abandon,
                       [] { return false; });
            continue;
        }
        break;
    }
    // The lock has been held since the last checks, so the slot is still open. Counting from now
    // rather than from the old nextGrant_ keeps idle time from building up into a burst.
    if (spacing_) nextGrant_ = Clock::now() + *spacing_;
    if (takesSlot(lane)) ++active_;
    return true;
}

// Paces the moment of sending, apart from the slots acquire() hands out. Pauses are not looked at
// here.
bool Pacer::startRequest(std::stop_token abandon) {
    if (!spacing_) return true;
    std::stop_callback wake(abandon, [this] { changed(); });
    std::unique_lock lock(mutex_);
    const WaitingCaller waiting(waiting_);
    for (;;) {
        const auto now = Clock::now();
        if (stop_.stop_requested() || abandon.stop_requested() || refusedLocked(now)) return false;
        if (now >= nextStart_) {
            // At 105 ms spacing, the eleventh start comes at least 1050 ms after the first, so no
            // second holds more than ten.
            nextStart_ = now + *spacing_;
            return true;
        }
        waitLocked(changed_, lock, std::min(refusalDeadlineLocked(), nextStart_), abandon,
                   [] { return false; });
    }
}

Pacer::Ticket::~Ticket() {
    // A ticket that was moved from has no pacer and gives nothing back; otherwise the pacer must
    // still exist here.
    if (!pacer_) return;
    {
        std::lock_guard lock(pacer_->mutex_);
        --pacer_->admitted_;
    }
    pacer_->admission_.notify_all();
}

std::optional<Pacer::Ticket> Pacer::admit(std::stop_token abandon) {
    std::stop_callback wake(abandon, [this] { changed(); });
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = Clock::now();
        if (stop_.stop_requested() || abandon.stop_requested() || refusedLocked(now))
            return std::nullopt;
        // With a limit of 4, two active requests and one in acquire(), one run gets in; its ticket
        // makes the count 4 and the next run waits.
        if (roomForRunLocked(now)) break;
        // A pause ends by the clock; a slot by a release.
        waitLocked(admission_, lock,
                   std::min(refusalDeadlineLocked(),
                            now < pauseUntil_ ? pauseUntil_ : Clock::time_point::max()),
                   abandon, [this] { return roomForRunLocked(Clock::now()); });
    }
    ++admitted_;
    return Ticket(this);
}

bool Pacer::answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

void Pacer::giveUp() {
    {
        std::lock_guard lock(mutex_);
        refused_ = true;
    }
    changed();
}

// Call it once for a release with `again`, in place of the acquire() that would have lowered the
// count. A run waiting for nothing else to be asked may now have room.
void Pacer::dropRetry() {
    {
        std::lock_guard lock(mutex_);
        --betweenTries_;
    }
    admission_.notify_all();
}

void Pacer::release(bool success, Lane lane, bool again) {
    bool failing = false;
    // Counts the waiters worth waking: one for the slot given back, one more if the limit grows
    // below.
    int freed = takesSlot(lane) ? 1 : 0;
    {
        std::lock_guard lock(mutex_);
        if (again) ++betweenTries_;
        if (takesSlot(lane)) --active_;
        if (success) {
            failingSince_.reset();
            answered_ = true;
            // From a limit of 4, four successes raise it to 5, then five more to 6. A plain
            // failure leaves the count alone; throttle() resets it.
            if (++successes_ >= limit_) {
                successes_ = 0;
                if (limit_ < max_) {
                    ++limit_;
                    ++freed;
                }
            }
        } else if (!failingSince_) {
            // Only the first failure after a success sets the time, so later ones do not push the
            // refusal back.
            failingSince_ = Clock::now();
            failing = true;
        }
    }
    // A task woken while a list page waits would go back to sleep with the wake-up: with
    // lists taking slots, every waiter looks.
    if (listsTakeSlots_ && freed > 0)
        slotFree_.notify_all();
    else
        while (freed-- > 0) slotFree_.notify_one();
    // Waits now end at the refusal time as well.
    if (failing) changed();
    admission_.notify_all();
}

void Pacer::throttle(double pauseSeconds) {
    std::lock_guard lock(mutex_);
    // 8 becomes 4, and 5 becomes 2. Requests already active run on, so active_ may exceed the
    // limit until enough are released.
    limit_ = std::max(1, limit_ / 2);
    successes_ = 0;
    // Waiters see the pause when they next look; a request only starts after looking.
    pauseUntil_ = std::max(pauseUntil_, Clock::now() + toDuration(pauseSeconds));
}

bool Pacer::sleepFor(double seconds, std::stop_token abandon) {
    std::stop_callback wake(abandon, [this] { changed(); });
    std::unique_lock lock(mutex_);
    // Fixed before the loop, so that early wake-ups do not lengthen the sleep.
    const auto end = Clock::now() + toDuration(seconds);
    bool slept = false;
    for (;;) {
        const auto now = Clock::now();
        if (stop_.stop_requested() || abandon.stop_requested() || refusedLocked(now)) break;
        if (now >= end) {
            slept = true;
            break;
        }
        waitLocked(changed_, lock, std::min(end, refusalDeadlineLocked()), abandon,
                   [] { return false; });
    }
    return slept;
}

bool Pacer::pausing() const {
    std::lock_guard lock(mutex_);
    return Clock::now() < pauseUntil_;
}

int Pacer::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool Pacer::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

int Pacer::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

// The refusal time is noticed only when a caller looks here; refused() reads just the flag. Once
// set, the flag stays, even if a late success clears failingSince_.
bool Pacer::refusedLocked(Clock::time_point now) {
    if (!refused_ && refusal_ && failingSince_ && now - *failingSince_ >= *refusal_)
        refused_ = true;
    return refused_;
}

Pacer::Clock::time_point Pacer::refusalDeadlineLocked() const {
    return refusal_ && failingSince_ ? *failingSince_ + *refusal_ : Clock::time_point::max();
}

// Takes the mutex itself, so it must not be called with the lock held. Raising the generation
// under the lock keeps a waiter about to sleep from missing the change.
void Pacer::changed() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
    slotFree_.notify_all();
    admission_.notify_all();
}

}  // namespace korvelin
