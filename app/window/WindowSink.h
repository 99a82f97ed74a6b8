// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>

#include "run/Fleet.h"

namespace korvelin {

// Carries a run's reports to the window's thread. Lines wait until they are in the log view, as
// the window's contract with the tasks says; once the window closes they return at once.
class WindowSink : public FleetSink {
public:
    struct Handlers {
        std::function<void(const QString&)> notice;  // the run's own lines, its closing line
        std::function<void(const QString&)> taskLine;
        std::function<void(const QList<QStringList>&)> table;
        std::function<void(const RunProgress&)> progress;
        std::function<void(int ended, int total)> blogs;
        std::function<void()> finished;
    };

    WindowSink(QObject* window, Handlers handlers);

    void log(const QString& line) override;
    void taskLine(LineKind kind, const QString& line) override;
    void progress(const RunProgress& p) override;
    void blogs(int ended, int total) override;
    void finished(const RunSummary& summary) override;
    // The table that closes a run of many blogs.
    void table(const QList<QStringList>& rows);

    void close() { closed_ = true; }

private:
    // Calls `show` on the window's thread and waits for it; at once on that thread.
    void onWindow(const std::function<void()>& show);

    QPointer<QObject> window_;
    Handlers handlers_;
    std::atomic<bool> closed_ = false;
};

}  // namespace korvelin
