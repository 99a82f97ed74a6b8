// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <stop_token>

#include "service/PageAccess.h"
#include "run/RunSink.h"
#include "run/TaskTracker.h"

namespace korvelin {

// What one task worked out. A task never touches the tracker or the sink itself.
template <typename Result>
struct TaskOutcome {
    bool ok = false;
    QString line;  // the log line: the success line, or the failure with its reason
    std::optional<Result> result;
    bool cancelled = false;  // stopped or refused before its work: nothing written or logged
    bool kept = false;       // a success that found its file in place and fetched nothing
    QStringList moreLines;   // further log lines after `line`, e.g. one per failed part

    static TaskOutcome stopped() { return {false, {}, std::nullopt, true}; }
};

// What the tasks of one run share, for the life of its execute().
template <typename Result>
class RunContext {
public:
    RunContext(PageAccess& pages, TaskTracker<Result>& tracker, RunSink& sink, std::stop_token stop)
        : pages(pages), stop(std::move(stop)), tracker_(tracker), sink_(sink) {}

    PageAccess& pages;
    const std::stop_token stop;
    std::atomic<bool> walking = false;

    bool stopped() const { return stop.stop_requested(); }

    void reportProgress() {
        const TaskCounts c = tracker_.counts();
        sink_.progress({c.launched, c.finished, c.failed, walking, pages.pausing()});
    }

    // Counts the task finished with its result, then reports it unless a stop ended it.
    void finishTask(TaskOutcome<Result> outcome) {
        if (outcome.cancelled) {
            tracker_.finishStopped();  // nothing was written: no line to show
            return;
        }
        tracker_.finish(outcome.ok, std::move(outcome.result), outcome.line, outcome.kept);
        reportProgress();
        sink_.taskLine(
            outcome.ok ? (outcome.kept ? LineKind::Kept : LineKind::Saved) : LineKind::Failed,
            outcome.line);
        // Further lines of the same task (a picture inside an article that failed).
        for (const QString& more : outcome.moreLines) sink_.taskLine(LineKind::Failed, more);
    }

private:
    TaskTracker<Result>& tracker_;
    RunSink& sink_;
};

}  // namespace korvelin
