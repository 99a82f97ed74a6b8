#pragma once

#include <atomic>
#include <mutex>

namespace korvelin {

class PageAccess;

// Stops a run from another thread: marks it cancelled and cancels the page access it is using,
// whether the cancel comes before, during or after that page access exists.
class RunCancel {
public:
    void cancel();
    bool cancelled() const { return flag_; }
    const std::atomic<bool>& flag() const { return flag_; }

    // For the life of a run's page access: cancel() reaches it.
    class Attached {
    public:
        Attached(RunCancel& owner, PageAccess& pages);
        ~Attached();
        Attached(const Attached&) = delete;
        Attached& operator=(const Attached&) = delete;

    private:
        RunCancel& owner_;
    };

private:
    std::atomic<bool> flag_ = false;
    std::mutex mutex_;
    PageAccess* pages_ = nullptr;
};

}  // namespace korvelin
