// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>

#include "config/Settings.h"
#include "run/DownloadSlots.h"
#include "run/LinkSource.h"
#include "run/OneLineSink.h"
#include "run/RunFolders.h"
#include "run/RunKind.h"
#include "run/RunSink.h"
#include "run/RunTask.h"
#include "run/RunVerdict.h"
#include "run/RunWarc.h"
#include "run/TaskTracker.h"
#include "service/HostShare.h"
#include "util/Executor.h"
#include "util/GroupSync.h"
#include "util/RunSyncs.h"

namespace korvelin {

// What a run of many blogs shares with each blog's run, so that the blogs together ask no more
// of a host, use no more threads and make no more syncs than they must. Each part is optional.
struct RunShare {
    HostShare* host = nullptr;           // the client and pacer of the blog's host
    DownloadSlots* downloads = nullptr;  // the download slots every blog's tasks run on
    GroupSync* syncs = nullptr;          // the syncs of blogs finishing together
    Executor* threads = nullptr;         // the threads every blog's side work runs on
    // The blog's place among the host's requests (Pacer::admit()), held until its first request.
    std::optional<Pacer::Ticket> ticket;
};

// The one driver every run shares: takes the links a source launches, hands each to the task on
// a bounded set of download slots, waits for every task, then lets the run kind finish and
// reports one verdict. The folders and their lock, the archive and the closing line are parts
// of their own (RunFolders, RunWarc, closingLine()).
class RunDriver {
public:
    // `runName` names the run in messages and starts its closing line ("备份"). The settings
    // must outlive the driver.
    RunDriver(QString runName, QString userName, const Settings& settings, RunSink& sink);

    void stop() { stop_.request_stop(); }
    // Whether a stop was requested: the run keeps what it saved but vouches for nothing more.
    bool stopped() const { return stop_.stop_requested(); }
    std::stop_token stopToken() const { return stop_.get_token(); }
    // Requests go through `share` (which must outlive execute()) instead of a client and pacer
    // of the run's own: runs of one invocation on the same host then ask no more of it together
    // than one would. Set before execute().
    void shareHost(HostShare* share) { shared_.host = share; }
    // Works with what a run of many blogs shares (see RunShare), whose parts must outlive
    // execute(). Set before execute().
    void share(RunShare share) { shared_ = std::move(share); }
    // The threads the run's side work runs on: the run's own or those it shares.
    Executor& threads() { return shared_.threads ? *shared_.threads : ownThreads_; }
    // The syncs of the run's folders, the early write-back's among them. There from the start
    // of execute().
    RunSyncs& syncs() { return *syncs_; }
    const RunSummary& summary() const { return summary_; }
    // Every line the run logs passes here, made one line.
    RunSink& sink() { return sink_; }
    RunFolders& folders() { return folders_; }
    // The run's download slots, for work a task hands out side by side (an article's
    // pictures). There from the start of execute().
    SideBySide& sideBySide() { return *downloads_; }
    // Whether the run has nothing to write (no such list, or no service reached): the folders
    // it made go again. Known once the source has launched its links.
    bool nothingToKeep() const { return end_.nothingToKeep(); }

    // Runs it all; `outcome` holds what the preparation found.
    void execute(LinkSource& source, RunTask& task, RunKind& kind, RunVerdict outcome);

    // Puts everything the run wrote in `folders` on the disk before anything vouches for it
    // (the summary, the resume point); a failure is logged and makes the run incomplete.
    void makeDurable(const QStringList& folders, RunVerdict& outcome);

private:
    // The download slots and the source, until every task has ended.
    void drive(LinkSource& source, RunTask& task, PageAccess& pages, RunVerdict& outcome);
    // Counts the task finished, then reports it unless a stop ended it.
    void finishTask(PageAccess& pages, TaskResult<> outcome);
    void reportProgress(PageAccess& pages);
    // Once every task left is under way, what the run wrote so far goes to the disk while the
    // last answers come: the sync before anything vouches for the run then has little left.
    // The first sync after it takes its result in (see RunSyncs); after finish() otherwise,
    // before the summary vouches for the run.
    void writeBackEarly(const TaskCounts& counts);

    const QString runName_;
    const QString userName_;
    const Settings& settings_;
    OneLineSink sink_;
    RunFolders folders_;
    std::stop_source stop_;
    RunShare shared_;
    TaskTracker tracker_;
    Executor ownThreads_;  // when none are shared; before what uses them
    std::optional<RunSyncs> syncs_;
    std::unique_ptr<DownloadSlots> ownDownloads_;  // when none are shared
    DownloadSlots* downloads_ = nullptr;
    std::atomic<bool> walking_ = false;  // the source is still launching
    LinkSource::End end_;
    RunSummary summary_;
};

}  // namespace korvelin
