#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace korvelin {

// Paces one run's requests. A throttling answer (429, 503) slows the whole run: new requests
// wait out the pause, and the number of requests at once halves (not below 1), then creeps back
// up by one after as many successes as the current limit.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    Pacer(int maxConcurrent, std::stop_token stop);

    // Blocks until a slot is free and no pause is under way; false once stopped.
    bool acquire();
    void release(bool success);
    void throttle(double pauseSeconds);
    // Sleeps, or returns early (false) when stopped.
    bool sleepFor(double seconds);

    bool pausing() const;
    int limit() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    const std::stop_token stop_;
    const int max_;
    int limit_;
    int active_ = 0;
    int successes_ = 0;
    Clock::time_point pauseUntil_{};
};

}  // namespace korvelin
