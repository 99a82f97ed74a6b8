// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <atomic>
#include <functional>

#include "util/Executor.h"
#include "util/Expected.h"
#include "util/GroupSync.h"

namespace korvelin {

// The syncs of one run's folders: the write-back the run starts early, while its last answers
// come in, and the syncs before anything vouches for its files, shared with the runs finishing
// at the same time when there is a group. A write-back error is reported once, so the final sync
// may not see what the early one saw: the first sync that succeeds after the early one was
// started takes its result in and fails with it.
class RunSyncs {
public:
    using SyncFolders = std::function<Outcome(const QStringList& folders)>;

    // Syncs through `group`; none: each sync is the run's own, done by `own`.
    RunSyncs(Executor& threads, GroupSync* group, SyncFolders own = syncOwn);
    RunSyncs(const RunSyncs&) = delete;
    RunSyncs& operator=(const RunSyncs&) = delete;

    // Starts writing back `folders` on a thread of the run; once per run, later calls do nothing.
    void startEarly(QStringList folders);
    // Syncs `folders`, then takes in the early write-back.
    Outcome sync(const QStringList& folders);
    // sync() on a thread of the run, while the caller does other work.
    Pending<Outcome> startSync(QStringList folders);
    // The early write-back's result, waited for; Done when none was started or it was taken in.
    Outcome takeEarly();
    // Whether the syncs are shared with other runs.
    bool grouped() const { return group_ != nullptr; }

private:
    static Outcome syncOwn(const QStringList& folders);
    Outcome syncOnly(const QStringList& folders);

    Executor& threads_;
    GroupSync* const group_;
    const SyncFolders own_;
    std::atomic<bool> started_ = false;
    Pending<Outcome> early_;
};

}  // namespace korvelin
