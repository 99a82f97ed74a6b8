#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>
#include <span>
#include <vector>

#include "backup/BlogLink.h"
#include "util/Expected.h"

namespace korvelin {

// The user's index page {appDir}/{user}/{user}.html. Every run appends one whole document: its
// head when the run starts, its rows (by id) and foot when every task has finished. The file
// stays open and locked in between; each write reaches the file at once.
class IndexPage {
public:
    // Short date, a space, long time, in the locale; the time is left out at exactly midnight.
    static QString startTimeText(const QDateTime& start, const QLocale& locale);
    static QByteArray head(const QString& userName, const QString& startTime);
    static QByteArray rows(std::span<const blogLink> sortedLinks);
    static QByteArray foot();

    Outcome Open(const QString& path, const QString& userName, const QString& startTime);
    // Sorts linkTable by id, writes the rows and the foot, closes the file.
    Outcome Finish(std::vector<blogLink>& linkTable);
    // Finish in parts, for a table too large to hold unpacked: rows already in id order, as
    // many times as needed, then the foot.
    Outcome WriteRows(std::span<const blogLink> sortedLinks);
    Outcome Close();

private:
    Outcome write(const QByteArray& bytes);

    QFile file_;
};

}  // namespace korvelin
