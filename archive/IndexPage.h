// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <span>
#include <vector>

#include "archive/IndexRow.h"
#include "util/Expected.h"

namespace korvelin {

// IndexRow's localURL for a page file in html/: "html/{file}" as the link's address, the closing
// quote and " target=_blank>". A browser decodes character references in the attribute and
// percent escapes in the path, and drops tabs and line breaks, so "&", "%", "#" and control
// characters are escaped in the address, and only there; other names stand as they are.
QString localURLFor(const QString& fileName);

// The user's index page {appDir}/{user}/{user}.html. Every run appends one whole document, dated
// when the run starts, when every task has finished: in one write up to a mebibyte, and a
// mebibyte at a time beyond, under an exclusive lock; a failed write (a full disk) is cut away
// again, so the file only ever holds whole documents.
class IndexPage {
public:
    // Short date, a space, long time, in the locale; the time is left out at exactly midnight.
    static QString startTimeText(const QDateTime& start, const QLocale& locale);
    static QByteArray head(const QString& userName, const QString& startTime);
    static QByteArray rows(std::span<const IndexRow> sortedLinks);
    static QByteArray foot();

    // Keeps the document's head and checks early that the file can be appended to (or
    // created: a missing file is created by append).
    Outcome open(const QString& path, const QString& userName, const QString& startTime);
    // Sorts linkTable by id and appends head, rows and foot, holding an exclusive lock on the
    // file for the append; a failure cuts the file back to its length before.
    Outcome append(std::vector<IndexRow>& linkTable);
    // The same for `count` links in id order, made one at a time by `linkAt`.
    Outcome append(size_t count, const std::function<IndexRow(size_t i)>& linkAt);

    // A row as read back from the page.
    struct ReadRow {
        QString webURL;
        QString href;   // the local link, attribute references decoded
        QString title;  // the link's text, "&lt;" read as "<"
    };
    // Hands `each` the rows of every document the page at `path` holds, as rows() writes them,
    // read a piece at a time: a page of any size in bounded memory. A failure names the path;
    // its code tells a page that is not there (NotFound).
    static Outcome forEachRow(const QString& path, const std::function<void(const ReadRow&)>& each);

private:
    QString path_;
    QByteArray head_;
};

}  // namespace korvelin
