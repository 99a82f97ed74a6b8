// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include "RunStatus.h"

namespace korvelin {

// A run's progress for a glance: a thin bar, done of found so far, with the command line's
// status on it (done/found, failed, the rate, the time left once the walk has ended; the blogs
// ended of a run of many).
class RunProgressBar : public QProgressBar {
    Q_OBJECT

public:
    // `noun`: what the run's tasks fetch, "articles" or "pictures", in the reader's language.
    explicit RunProgressBar(QString noun, QWidget* parent = nullptr);

    // A run begins: nothing done, the clock at zero.
    void begin();
    void report(const RunProgress& progress);
    void setBlogs(int ended, int total);
    // The run has ended: the clock stops.
    void end();

    QString text() const override;
    // Thin: as high as its text, whatever the style would give a bar.
    QSize sizeHint() const override;

private:
    void refresh();

    const QString noun_;
    RunStatus status_;
    QElapsedTimer clock_;
    QTimer tick_;  // the rate and the time left move on between reports
};

}  // namespace korvelin
