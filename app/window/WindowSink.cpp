// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSink.h"

#include <QMetaObject>
#include <QThread>

namespace korvelin {

// Passes a run's reports to the window's handlers on the window's own thread. Log lines, task
// lines and tables block the caller in onWindow() until the handler returns; progress, blog counts
// and the end are queued and the caller goes on. close() stops the reports except the end, which
// is queued as long as the window exists.
WindowSink::WindowSink(QObject* window, Handlers handlers)
    : window_(window), handlers_(std::move(handlers)) {}

void WindowSink::onWindow(const std::function<void()>& show) {
    if (closed_ || !window_) return;
    // A blocking queued call made from the window's own thread would deadlock, so show() runs
    // directly there.
    if (QThread::currentThread() == window_->thread()) {
        show();
        return;
    }
    QMetaObject::invokeMethod(window_, show, Qt::BlockingQueuedConnection);
}

void WindowSink::log(const QString& line) {
    onWindow([this, &line] { handlers_.notice(line); });
}

void WindowSink::taskLine(LineKind, const QString& line) {
    onWindow([this, &line] { handlers_.taskLine(line); });
}

void WindowSink::table(const QList<QStringList>& rows) {
    onWindow([this, &rows] { handlers_.table(rows); });
}

void WindowSink::progress(const RunProgress& p) {
    if (closed_ || !window_) return;
    // p is copied: the caller may have gone on by the time this runs.
    QMetaObject::invokeMethod(
        window_, [this, p] { handlers_.progress(p); }, Qt::QueuedConnection);
}

void WindowSink::blogs(int ended, int total) {
    if (closed_ || !window_) return;
    QMetaObject::invokeMethod(
        window_, [this, ended, total] { handlers_.blogs(ended, total); }, Qt::QueuedConnection);
}

void WindowSink::finished(const RunSummary&) {
    if (!window_) return;
    QMetaObject::invokeMethod(
        window_, [this] { handlers_.finished(); }, Qt::QueuedConnection);
}

}  // namespace korvelin
