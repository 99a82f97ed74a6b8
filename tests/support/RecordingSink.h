// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <mutex>

#include "run/RunSink.h"

namespace korvelin::test {

// Keeps every line a run logs, for assertions.
class RecordingSink : public RunSink {
public:
    void log(const QString& line) override {
        std::lock_guard lock(mutex_);
        lines_.append(line);
    }
    // Only the call is counted, so a test can check that a run finished exactly once.
    void finished(const RunSummary&) override {
        std::lock_guard lock(mutex_);
        ++finishedCalls_;
    }
    // Returns a copy made under the lock, so the caller can walk it while a run still logs.
    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines that start with `prefix`.
    QStringList linesStartingWith(const QString& prefix) const {
        QStringList out;
        // lines() takes the lock itself; holding mutex_ here as well would deadlock, since
        // std::mutex is not recursive.
        for (const QString& l : lines())
            if (l.startsWith(prefix)) out.append(l);
        return out;
    }
    int finishedCalls() const { return finishedCalls_; }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
    int finishedCalls_ = 0;
};

}  // namespace korvelin::test
