// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ClosingLine.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "words/RunLines.h"

namespace korvelin {

QString closingLine(const QString& runName, const RunSummary& summary,
                    const std::optional<QString>& unreached, const QString& host,
                    const ClosingText& text) {
    const QString verdict = summary.stopped    ? words::verdictStopped()
                            : summary.complete ? words::verdictComplete()
                                               : words::verdictIncomplete();
    if (unreached) return words::unreached(runName, verdict, host, *unreached);
    QStringList named;
    for (const auto& [label, path] : text.files)
        // A folder is named with its closing '/'; a file only when a file stands there.
        if (path.endsWith(u'/') ? QFileInfo(path).isDir() : QFileInfo(path).isFile())
            named.append(label + QDir::toNativeSeparators(path));
    // Replaced by number, so that a pattern may leave a count out; none of the values holds
    // a '%'.
    return QString(text.pattern)
        .replace(QStringLiteral("%1"), verdict)
        .replace(QStringLiteral("%2"), QString::number(summary.saved))
        .replace(QStringLiteral("%3"), QString::number(summary.failed))
        .append(named.join(words::filesSeparator()));
}

}  // namespace korvelin
