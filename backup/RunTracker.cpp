/*
 * Resets, awaits and reads a run's task counts under CS; reset() has to come before the run's
 * first launch().
 */
#include "backup/RunTracker.h"

namespace korvelin {

void TRunTracker::reset() {
    std::lock_guard lock(CS);
    launched = 0;
    finished = failed = 0;
}

void TRunTracker::waitAll() {
    std::unique_lock lock(CS);
    allFinished_.wait(lock, [this] { return finished >= launched; });
}

TRunTracker::Counts TRunTracker::counts() {
    std::lock_guard lock(CS);
    return {finished, failed};
}

}  // namespace korvelin
