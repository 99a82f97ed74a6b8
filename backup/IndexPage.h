#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <span>
#include <vector>

#include "backup/BlogLink.h"
#include "util/Expected.h"

namespace korvelin {

// blogLink's localURL for a page file in html/: "html/{file}" as the link's address, the closing
// quote and " target=_blank>". A browser decodes character references in the attribute and
// percent escapes in the path, and drops tabs and line breaks, so "&", "%", "#" and control
// characters are escaped in the address, and only there; other names stand as they are.
QString localURLFor(const QString& fileName);

// The user's index page {appDir}/{user}/{user}.html. Every run appends one whole document, dated
// when the run starts, in one write when every task has finished: a killed run adds nothing, and
// a failed write (a full disk) is cut away again, so the file only ever holds whole documents.
class IndexPage {
public:
    // Short date, a space, long time, in the locale; the time is left out at exactly midnight.
    static QString startTimeText(const QDateTime& start, const QLocale& locale);
    static QByteArray head(const QString& userName, const QString& startTime);
    static QByteArray rows(std::span<const blogLink> sortedLinks);
    static QByteArray foot();

    // Keeps the document's head and checks early that the file can be appended to (or
    // created: a missing file is created by Finish).
    Outcome Open(const QString& path, const QString& userName, const QString& startTime);
    // Sorts linkTable by id and appends head, rows and foot in one write, holding an exclusive
    // lock on the file for the append; a failure cuts the file back to its length before.
    Outcome Finish(std::vector<blogLink>& linkTable);
    // Finish in parts, for a table too large to hold unpacked: rows already in id order, as
    // many times as needed, then the foot.
    Outcome WriteRows(std::span<const blogLink> sortedLinks);
    Outcome Close();

private:
    QString path_;
    QByteArray head_;
};

}  // namespace korvelin
