// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunDriver.h"

#include "http/HttpClient.h"
#include "util/GbkDecode.h"
#include "util/ProcessMemory.h"
#include "words/RunLines.h"

namespace korvelin {

RunDriver::RunDriver(QString runName, QString userName, const Settings& settings, RunSink& sink)
    : runName_(std::move(runName)),
      userName_(std::move(userName)),
      settings_(settings),
      sink_(sink),
      folders_(runName_, userName_) {}

void RunDriver::execute(LinkSource& source, RunTask& task, RunKind& kind, RunVerdict outcome) {
    // Made while page 0 is on its way, rather than after it has come.
    const Pending<void> gbkTable = threads().run(prepareGbkTable);
    tracker_.reset();
    end_ = {};
    syncs_.emplace(threads(), shared_.syncs);
    downloads_ = shared_.downloads;
    if (!downloads_) {
        ownDownloads_ = std::make_unique<DownloadSlots>(settings_.jobs, threads());
        downloads_ = ownDownloads_.get();
    }
    kind.begin(outcome);
    RunWarc archive(kind.warcTarget(), settings_, userName_, runName_, folders_, sink_, outcome);
    // A host shared with other runs lends its client and pacer; alone, the run makes its own.
    // Either way the archive sees this run's exchanges only.
    std::optional<HttpClient> ownHttp;
    std::optional<PageAccess> access;
    if (shared_.host) {
        access.emplace(*shared_.host, settings_, stop_.get_token());
        if (shared_.ticket) access->holdTicket(std::move(*shared_.ticket));
        shared_.ticket.reset();
    } else {
        ownHttp.emplace(PageAccess::httpLimits(settings_));
        access.emplace(*ownHttp, settings_, stop_.get_token());
    }
    PageAccess& pages = *access;
    pages.setListener(archive.listener());
    if (sink_.tracing()) pages.setTrace([this](const QString& line) { sink_.trace(line); });
    pages.setNotice([this](const QString& line) { sink_.log(line); });
    drive(source, task, pages, outcome);
    // Tasks or list pages ended by a stop of the shared host, not of this run, are work not
    // done: the run must not vouch for it (nor move its resume point past it).
    if (pages.cutShort() && !stopped()) {
        const QString line = words::requestsCutShort(runName_);
        sink_.log(line);
        outcome.update(Failure(Failure::Cancelled, line));
    }
    // Every transfer has ended: the archive is whole before anything vouches for the run.
    pages.setListener(nullptr);
    archive.close(!nothingToKeep(), outcome);
    const TaskCounts counts = tracker_.counts();
    if (counts.failed > 0) outcome.update(Failure(tracker_.firstFailure()));

    summary_ = {};
    summary_.saved =
        counts.finished - counts.failed - counts.kept - counts.stopped - task.countedApart();
    summary_.kept = counts.kept;
    summary_.failed = counts.failed;
    // A stopped run still finishes what it saved (its index page), but never vouches for what
    // it did not reach: the run kinds keep their resume points as they were.
    summary_.stopped = stop_.stop_requested();
    summary_.unreached = end_.unreached.has_value();
    // What the downloads freed goes back to the system before finish() writes the index, the
    // record and the contents page: otherwise their memory comes on top of it. A blog among many
    // is small, and a trim would walk every thread's heap for each.
    if (!shared_.downloads) giveBackFreedMemory();
    // The index page and the record's lines are made while the disk catches up; the run kind
    // takes the write-back's result before its commit writes anything that vouches for pages.
    kind.finish(archive, outcome);
    if (Outcome early = syncs_->takeEarly(); !early) {
        outcome.update(early.error());
        sink_.log(words::cannotSyncToDisk(early.error().reason()));
    }
    // A run kind that lists no pages (the album) has its package made here.
    archive.package({}, outcome);
    summary_.complete = !summary_.stopped && outcome.ok();
    summary_.firstFailure = outcome.firstReason();
    // Nothing of a blog that is not there, or of a service never reached: the folders this run
    // made go again.
    if (nothingToKeep()) folders_.removeMade();
    if (!end_.holeNotice.isEmpty()) sink_.log(end_.holeNotice);  // explains the verdict
    // Names only the files that are there.
    sink_.log(
        closingLine(runName_, summary_, end_.unreached, settings_.blogHost, kind.closingText()));
    folders_.unlock();  // the run has ended: the next may start as soon as this one is reported
    sink_.finished(summary_);
    ownDownloads_.reset();
    downloads_ = nullptr;
}

void RunDriver::drive(LinkSource& source, RunTask& task, PageAccess& pages, RunVerdict& outcome) {
    walking_ = true;
    // The slots take this run's links until its source is closed and drained; the lane is
    // joined before the access to the service goes.
    DownloadSlots::Lane& lane = downloads_->open(source, [this, &task, &pages](const Launch& next) {
        // Once stopped or refused, what waits is counted but not fetched.
        finishTask(pages,
                   stopped() || pages.refused() ? TaskResult<>::stopped() : task.run(pages, next));
    });
    end_ = source.launch(pages, [this, &pages, &lane](qsizetype count, bool show) {
        for (qsizetype k = 0; k < count; ++k) tracker_.launch();
        lane.launched(count);
        if (show) reportProgress(pages);
    });
    lane.close();
    outcome.update(end_.outcome);
    walking_ = false;
    task.launchesKnown(tracker_.counts().launched);
    reportProgress(pages);  // the walk's end: from here the total is known
    tracker_.waitAll();
    source.settle();
    if (pages.refused()) {
        const QString line = words::serverKeepsRefusing(settings_.refusalTimeoutSeconds, runName_);
        sink_.log(line);
        outcome.update(Failure(Failure::Refused, line));
    }
    lane.join();
}

void RunDriver::finishTask(PageAccess& pages, TaskResult<> outcome) {
    using State = TaskResult<>::State;
    if (outcome.state == State::Stopped) {
        tracker_.finishStopped();  // nothing was written: no line to show
        return;
    }
    tracker_.finish(outcome.succeeded(), outcome.line, outcome.state == State::Kept);
    reportProgress(pages);
    writeBackEarly(tracker_.counts());
    sink_.taskLine(outcome.state == State::Kept    ? LineKind::Kept
                   : outcome.state == State::Saved ? LineKind::Saved
                                                   : LineKind::Failed,
                   outcome.line);
    // Further lines of the same task (a picture inside an article that failed).
    for (const QString& more : outcome.moreLines) sink_.taskLine(LineKind::Failed, more);
}

void RunDriver::reportProgress(PageAccess& pages) {
    const TaskCounts c = tracker_.counts();
    sink_.progress({c.launched, c.finished, c.failed, walking_, pages.pausing()});
}

void RunDriver::writeBackEarly(const TaskCounts& counts) {
    if (walking_ || counts.launched - counts.finished > settings_.jobs) return;
    if (folders_.folders().isEmpty()) return;
    syncs_->startEarly(folders_.folders());
}

void RunDriver::makeDurable(const QStringList& folders, RunVerdict& outcome) {
    if (Outcome synced = syncs_->sync(folders); !synced) {
        outcome.update(synced.error());
        sink_.log(words::cannotSyncToDisk(synced.error().reason()));
    }
}

}  // namespace korvelin
