#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>
#include <vector>

#include "backup/BlogLink.h"
#include "util/Expected.h"

namespace korvelin {

// blogLink's localURL for a page file in html/: "html/{file}" as the link's address, the closing
// quote and " target=_blank>". A browser decodes character references in the attribute and
// percent escapes in the path, and drops tabs and line breaks, so "&", "%", "#" and control
// characters are escaped in the address, and only there; other names stand as they are.
QString localURLFor(const QString& fileName);

// The user's index page {appDir}/{user}/{user}.html. Every run appends one whole document: its
// head when the run starts, its rows (by id) and foot when every task has finished. The file
// stays open and locked in between; each write reaches the file at once.
class IndexPage {
public:
    // Short date, a space, long time, in the locale; the time is left out at exactly midnight.
    static QString startTimeText(const QDateTime& start, const QLocale& locale);
    static QByteArray head(const QString& userName, const QString& startTime);
    static QByteArray rows(const std::vector<blogLink>& sortedLinks);
    static QByteArray foot();

    Outcome Open(const QString& path, const QString& userName, const QString& startTime);
    // Sorts linkTable by id, writes the rows and the foot, closes the file.
    Outcome Finish(std::vector<blogLink>& linkTable);

private:
    Outcome write(const QByteArray& bytes);

    QFile file_;
};

}  // namespace korvelin
