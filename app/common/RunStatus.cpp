// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunStatus.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace korvelin {

namespace {

// Turns progress reports into one translated status line. update() merges each report into the
// stored counts and text() formats them with the elapsed time its caller measured. The class holds
// no lock, so callers on several threads must take turns.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(RunStatus)
};

// Rounds up before splitting: 59.2 seconds become 60 and show as "1:00"; 3725 show as "1:02:05".
QString duration(double seconds) {
    const qint64 s = qint64(std::ceil(seconds));
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void RunStatus::update(const RunProgress& p) {
    found_ = std::max(found_, p.found);
    done_ = std::max(done_, p.done);
    failed_ = std::max(failed_, p.failed);
    walkEnded_ = walkEnded_ || !p.walking;
    // Taken from the latest report, unlike the counts, because a pause ends again.
    pausing_ = p.pausing;
}

QString RunStatus::text(double elapsedSeconds) const {
    // A done count that got ahead of found raises the total: 12 done of 10 found shows 12/12, and
    // the remainder below never goes negative.
    const int found = std::max(found_, done_);
    QString line = blogs_ > 1 ? Text::tr("%1/%2 blogs, ").arg(blogsEnded_).arg(blogs_) : QString();
    line += Text::tr("%1/%2%3 %4, %5 failed")
                .arg(done_)
                .arg(found)
                .arg(walkEnded_ ? QString() : QStringLiteral("+"), noun_)
                .arg(failed_);
    // A rate over the first moments says nothing.
    if (done_ > 0 && elapsedSeconds >= 0.5) {
        // Above zero here, so the division for the ETA is sound: 30 done in 10 s is 3.0/s, and 90
        // left of 120 give "0:30".
        const double rate = done_ / elapsedSeconds;
        line += Text::tr(", %1/s").arg(rate, 0, 'f', 1);
        if (walkEnded_) line += Text::tr(", ETA %1").arg(duration((found - done_) / rate));
    }
    if (pausing_) line += Text::tr(", waiting (server asked to slow down)");
    return line;
}

}  // namespace korvelin
