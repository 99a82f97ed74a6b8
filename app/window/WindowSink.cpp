// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSink.h"

#include <QMetaObject>
#include <QThread>

namespace korvelin {

WindowSink::WindowSink(QObject* window, LineHandler onLine, ProgressHandler onProgress,
                       FinishedHandler onFinished)
    : window_(window),
      onLine_(std::move(onLine)),
      onProgress_(std::move(onProgress)),
      onFinished_(std::move(onFinished)) {}

void WindowSink::log(const QString& line) {
    if (closed_ || !window_) return;
    if (QThread::currentThread() == window_->thread()) {
        onLine_(line);
        return;
    }
    QMetaObject::invokeMethod(
        window_, [this, line] { onLine_(line); }, Qt::BlockingQueuedConnection);
}

void WindowSink::progress(const RunProgress& p) {
    if (closed_ || !window_) return;
    QMetaObject::invokeMethod(
        window_, [this, p] { onProgress_(p); }, Qt::QueuedConnection);
}

void WindowSink::finished(const RunSummary& summary) {
    if (!window_) return;
    QMetaObject::invokeMethod(
        window_, [this, summary] { onFinished_(summary); }, Qt::QueuedConnection);
}

}  // namespace korvelin
