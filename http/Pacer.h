// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace korvelin {

struct PaceShape {
    // Requests per second: at most this many go out in any one second, counted from the moment
    // each goes out (see startRequest()); 0 or less: no limit.
    double maxRate = 0;
    // List pages take a slot as well, ahead of waiting tasks: the bound then holds for every
    // request, as it must when several runs' walks and downloads overlap.
    bool listsTakeSlots = false;
};

// Paces the requests to one host, of one run or of every run sharing it. A throttling answer
// (429, 503) slows them all: new requests wait out the pause, and the number of task requests
// at once halves (not below 1), then creeps back up by one after as many successes as the
// current limit. A service that keeps failing every request for the refusal time is given up
// on: from then on every wait fails. With a rate R, requests go out evenly spaced, R of them in
// a second and kRateMargin, measured when each goes out, so that no second holds more than R of
// them where the service receives them, however long each took to connect; slots are handed out
// no faster, so that no connection waits long for its turn.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    // Task requests share the concurrency limit. List pages are bounded by the walk's own
    // look-ahead, so they never queue behind downloads, but they wait out pauses all the same.
    enum class Lane { Task, List };

    // refusalSeconds: how long requests may keep failing, with no success in between, before
    // the pacer refuses; 0 or less: never.
    Pacer(int maxConcurrent, std::stop_token stop, double refusalSeconds = 0, PaceShape shape = {});

    // Room for the time a request takes from going out to reaching the service, which differs
    // from one request to the next: R requests span this much more than a second.
    static constexpr std::chrono::milliseconds kRateMargin{50};

    // A run let in by admit(): it counts as a request at once until its first request has a slot
    // (see redeem()) or the ticket goes, so that runs let in one after another do not all
    // count the same free slot.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept : pacer_(std::exchange(other.pacer_, nullptr)) {}
        Ticket& operator=(Ticket&& other) noexcept {
            if (this != &other) {
                Ticket gone(std::move(*this));
                pacer_ = std::exchange(other.pacer_, nullptr);
            }
            return *this;
        }
        ~Ticket();

    private:
        friend class Pacer;
        explicit Ticket(Pacer* pacer) : pacer_(pacer) {}
        Pacer* pacer_;
    };
    // Blocks until one more run of the host would find a request slot: while the requests in
    // flight, those waiting for a slot and the runs let in and not yet asking fill the bound, or
    // a pause is under way; until the host has answered once, and while its requests keep
    // failing, until nothing is asked or waits to be tried again. Nothing once stopped,
    // abandoned or refused.
    std::optional<Ticket> admit(std::stop_token abandon = {});

    // Blocks until a slot is free and no pause is under way; false once stopped, abandoned
    // (the caller no longer wants the answer) or refused. `again`: the next try of a request
    // released with `again` (see release()).
    bool acquire(Lane lane = Lane::Task, std::stop_token abandon = {}, bool again = false);
    // Ends a request. `again`: it will be tried again, and counts as asked for until its next
    // acquire() (or dropRetry()), so that no run is let in on its slot meanwhile.
    void release(bool success, Lane lane = Lane::Task, bool again = false);
    // A request released with `again` will not be tried again after all.
    void dropRetry();
    // With a rate, blocks until a request may go out (each of a transfer's, a redirect's too,
    // once its connection is made) and counts it as gone out; false once stopped, abandoned or
    // refused. Without a rate, true at once.
    bool startRequest(std::stop_token abandon = {});
    bool hasRate() const { return spacing_.has_value(); }
    void throttle(double pauseSeconds);
    // Sleeps, or returns early (false) when stopped, abandoned or refused.
    bool sleepFor(double seconds, std::stop_token abandon = {});

    bool pausing() const;
    // How many callers wait in acquire() or startRequest() now.
    int waiting() const;
    // The service has refused for the refusal time, or was given up; stays true for the rest of
    // the run.
    bool refused() const;
    // Whether a request has succeeded (a 404 counts: the host answered).
    bool answered() const;
    // Gives the service up for the rest of the run, as when it has refused for the refusal time:
    // a host that never answered a run's first page, after its retries.
    void giveUp();
    int limit() const;

private:
    bool refusedLocked(Clock::time_point now);
    bool takesSlot(Lane lane) const { return lane == Lane::Task || listsTakeSlots_; }
    bool slotOpenLocked(Lane lane) const {
        return active_ < limit_ && (lane == Lane::List || listsWaiting_ == 0);
    }
    // Until the host has answered, and while its requests keep failing, one run at a time
    // tries: only once nothing else is asked.
    bool roomForRunLocked(Clock::time_point now) const {
        const int asked = active_ + acquiring_ + admitted_;
        const bool answering = answered_ && !failingSince_;
        return now >= pauseUntil_ && asked < limit_ && (answering || asked + betweenTries_ == 0);
    }
    Clock::time_point refusalDeadlineLocked() const;
    // One wait on `cv`: until `until`, `ready`, a change every waiter must see, a stop or an
    // abandon.
    template <typename Ready>
    void waitLocked(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                    Clock::time_point until, const std::stop_token& abandon, Ready ready);
    // Wakes every waiter to look again (an abandon, a refusal time that starts to run).
    void changed();

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    // Task requests waiting for a slot: a freed slot wakes one of them, not every waiter.
    std::condition_variable_any slotFree_;
    // Runs waiting to be let in (admit()).
    std::condition_variable_any admission_;
    const std::stop_token stop_;
    const int max_;
    const std::optional<Clock::duration> refusal_;
    const std::optional<Clock::duration> spacing_;  // between request starts, with a rate
    const bool listsTakeSlots_;
    int limit_;
    int listsWaiting_ = 0;           // list pages waiting for a slot, served first
    int acquiring_ = 0;              // requests in acquire(), for a slot, a pause or the rate
    int admitted_ = 0;               // runs let in whose first request has no slot yet
    int betweenTries_ = 0;           // requests released to be tried again, not yet asking
    bool answered_ = false;          // a request has succeeded
    Clock::time_point nextGrant_{};  // with a rate: the earliest the next slot may be handed out
    Clock::time_point nextStart_{};  // with a rate: the earliest the next request may go out
    int waiting_ = 0;
    int active_ = 0;
    int successes_ = 0;
    std::uint64_t generation_ = 0;  // counts changes every waiter must see
    Clock::time_point pauseUntil_{};
    std::optional<Clock::time_point> failingSince_;  // the first failure after the last success
    bool refused_ = false;
};

}  // namespace korvelin
