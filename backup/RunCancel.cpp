/*
 * Passes a cancel on to the page access that Attached registers for its own lifetime.
 */
#include "backup/RunCancel.h"

#include "page/PageAccess.h"

namespace korvelin {

void RunCancel::cancel() {
    // Set before the lock is taken, so an Attached made just afterwards still sees it.
    flag_ = true;
    std::lock_guard lock(mutex_);
    if (pages_) pages_->cancel();
}

RunCancel::Attached::Attached(RunCancel& owner, PageAccess& pages) : owner_(owner) {
    std::lock_guard lock(owner_.mutex_);
    owner_.pages_ = &pages;
    if (owner_.flag_) pages.cancel();
}

RunCancel::Attached::~Attached() {
    std::lock_guard lock(owner_.mutex_);
    owner_.pages_ = nullptr;
}

}  // namespace korvelin
