// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunProgressBar.h"

#include <algorithm>

namespace korvelin {

// Draws a run's counts as a bar with its status as the text on it. begin(), report() and
// setBlogs() each update status_ and then go through refresh(), while a one-second timer repaints
// between them from begin() until end().
RunProgressBar::RunProgressBar(QString noun, QWidget* parent)
    : QProgressBar(parent), noun_(std::move(noun)), status_(noun_) {
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setRange(0, 1);
    setValue(0);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void RunProgressBar::begin() {
    status_ = RunStatus(noun_);
    clock_.start();
    tick_.start();
    refresh();
}

void RunProgressBar::report(const RunProgress& progress) {
    status_.update(progress);
    refresh();
}

void RunProgressBar::setBlogs(int ended, int total) {
    status_.setBlogs(ended, total);
    refresh();
}

void RunProgressBar::end() {
    tick_.stop();
}

QString RunProgressBar::text() const {
    // A bar painted before begin() has no started clock, so its text is built with 0 seconds.
    return status_.text(clock_.isValid() ? double(clock_.elapsed()) / 1000 : 0);
}

QSize RunProgressBar::sizeHint() const {
    return {QProgressBar::sizeHint().width(), fontMetrics().height() + 2};
}

void RunProgressBar::refresh() {
    // A range of 0 to 0 turns a QProgressBar into a busy indicator, so the maximum stays 1 while
    // nothing is found.
    setRange(0, std::max(1, status_.found()));
    setValue(status_.done());
    // The text changes with the counts even when the bar's value does not.
    update();
}

}  // namespace korvelin
