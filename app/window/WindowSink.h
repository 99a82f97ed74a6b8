// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

#include "run/RunSink.h"

namespace korvelin {

// Carries a run's reports to the window's thread. log() waits until the line is in the log
// view, as the window's contract with the tasks says; once the window closes it returns at once.
class WindowSink : public RunSink {
public:
    using LineHandler = std::function<void(const QString&)>;
    using ProgressHandler = std::function<void(const RunProgress&)>;
    using FinishedHandler = std::function<void(const RunSummary&)>;

    WindowSink(QObject* window, LineHandler onLine, ProgressHandler onProgress,
               FinishedHandler onFinished);

    void log(const QString& line) override;
    void progress(const RunProgress& p) override;
    void finished(const RunSummary& summary) override;

    void close() { closed_ = true; }

private:
    QPointer<QObject> window_;
    LineHandler onLine_;
    ProgressHandler onProgress_;
    FinishedHandler onFinished_;
    std::atomic<bool> closed_ = false;
};

}  // namespace korvelin
