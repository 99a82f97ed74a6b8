// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "archive/ArticleEntry.h"
#include "util/Expected.h"

namespace korvelin {

// The user's index page {appDir}/{user}/{user}.html. Every run appends one whole document, dated
// when the run starts, when every task has finished: in one write up to a mebibyte, and a
// mebibyte at a time beyond, under an exclusive lock; a failed write (a full disk) is cut away
// again, so the file only ever holds whole documents.
class IndexPage {
public:
    // Short date, a space, long time, in the locale; the time is left out at exactly midnight.
    static QString startTimeText(const QDateTime& start, const QLocale& locale);
    static QByteArray head(const QString& userName, const QString& startTime);
    // A row per article: its address on the service, and its page in html/ under its title.
    static QByteArray rows(std::span<const ArticleEntry> sorted);
    static QByteArray foot();

    // Keeps the document's head and checks early that the file can be appended to (or
    // created: a missing file is created by append).
    Outcome open(const QString& path, const QString& userName, const QString& startTime);
    // Appends head, rows and foot for `count` articles in launch order, made one at a time by
    // `articleAt`, holding an exclusive lock on the file for the append; a failure cuts the
    // file back to its length before.
    Outcome append(size_t count, const std::function<ArticleEntry(size_t i)>& articleAt);

    // A row as read back from the page.
    struct ReadRow {
        // The address and its key, the title ("&lt;" read as "<"), and the file when the local
        // link names one in html/.
        ArticleEntry entry;
        std::optional<QString> target;  // where the local link leads in the user's folder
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
