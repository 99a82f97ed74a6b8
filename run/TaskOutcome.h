// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace korvelin {

// What one task worked out. A task never touches the run's counts or its sink itself.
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

// What the driver learns of a task: its outcome without a result, which the run kind keeps.
using TaskReport = TaskOutcome<std::monostate>;

// The report of `done`, its result handed to `keep` first.
template <typename Result, typename Keep>
TaskReport reportOf(TaskOutcome<Result> done, Keep&& keep) {
    if (done.result) keep(std::move(*done.result));
    return {done.ok,   std::move(done.line),     std::nullopt, done.cancelled,
            done.kept, std::move(done.moreLines)};
}

}  // namespace korvelin
