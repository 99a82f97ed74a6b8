// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace korvelin {

// What one task worked out. A task never touches the run's counts or its sink itself. Made by
// the named factories; `Result` is what the run kind keeps of it, std::monostate for nothing.
template <typename Result = std::monostate>
struct TaskResult {
    enum class State {
        Saved,   // its work is done and written
        Kept,    // a success that found its file in place and fetched nothing
        Failed,  // `line` says why; a page saved with pictures missing still has its result
        Stopped  // stopped or refused before its work: nothing written or logged
    };

    State state = State::Failed;
    QString line;  // the log line: the success line, or the failure with its reason
    std::optional<Result> result;
    QStringList moreLines;  // further log lines after `line`, e.g. one per failed part

    static TaskResult saved(QString line, std::optional<Result> result = Result{}) {
        return {State::Saved, std::move(line), std::move(result), {}};
    }
    static TaskResult kept(QString line, std::optional<Result> result = Result{}) {
        return {State::Kept, std::move(line), std::move(result), {}};
    }
    static TaskResult failed(QString line, QStringList moreLines = {},
                             std::optional<Result> result = std::nullopt) {
        return {State::Failed, std::move(line), std::move(result), std::move(moreLines)};
    }
    static TaskResult stopped() { return {State::Stopped, {}, std::nullopt, {}}; }

    bool succeeded() const { return state == State::Saved || state == State::Kept; }
    bool wasStopped() const { return state == State::Stopped; }
};

// The outcome of `done` without its result, which is handed to `keep` first.
template <typename Result, typename Keep>
TaskResult<> withoutResult(TaskResult<Result> done, Keep&& keep) {
    if (done.result) keep(std::move(*done.result));
    return {typename TaskResult<>::State(int(done.state)), std::move(done.line), std::nullopt,
            std::move(done.moreLines)};
}

}  // namespace korvelin
