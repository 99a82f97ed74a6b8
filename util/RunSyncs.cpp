// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/RunSyncs.h"

#include "util/Durable.h"

namespace korvelin {

// Syncs a run's folders through the shared group or, without one, through `own_`. startEarly()
// runs a first sync on the executor and leaves its result in early_; sync() syncs again and then
// collects that result, so it succeeds only if both did. The tasks hold `this`, so the object must
// outlive them.
RunSyncs::RunSyncs(Executor& threads, GroupSync* group, SyncFolders own)
    : threads_(threads), group_(group), own_(std::move(own)) {}

Outcome RunSyncs::syncOwn(const QStringList& folders) {
    return syncFileSystems(folders);
}

Outcome RunSyncs::syncOnly(const QStringList& folders) {
    return group_ ? group_->sync(folders) : own_(folders);
}

void RunSyncs::startEarly(QStringList folders) {
    // exchange() tests and sets in one step: of several callers at once, one starts the
    // write-back.
    if (started_.exchange(true)) return;
    early_ = threads_.run([this, folders = std::move(folders)] { return syncOnly(folders); });
}

Outcome RunSyncs::sync(const QStringList& folders) {
    Outcome synced = syncOnly(folders);
    // After a failed sync the early result is left in place for a later call to take.
    if (synced) synced = takeEarly();
    return synced;
}

Pending<Outcome> RunSyncs::startSync(QStringList folders) {
    return threads_.run([this, folders = std::move(folders)] { return sync(folders); });
}

Outcome RunSyncs::takeEarly() {
    if (!early_.valid()) return Done{};
    return early_.get();
}

}  // namespace korvelin
