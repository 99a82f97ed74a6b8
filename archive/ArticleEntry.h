// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

namespace korvelin {

// One saved article, from the moment its page is written to its row on the contents page: the
// index page, the record and the contents page each write it in their own format and read it
// back into this.
struct ArticleEntry {
    int launchNumber = 0;  // from 1 in the backup that saved it; 0 when not known
    QString address;       // on the service, as read
    QString key;           // its path on the service, which tells articles apart: keyOf(address)
    QString fileName;      // its page in html/; empty when it has none
    QString title;         // the numbered title its page holds; empty when not known
    QDateTime savedAt;     // when the backup that saved it started
    QString date;          // the date its page showed, as written; empty when none was kept

    // An entry for the article at `address`, its key worked out from it.
    static ArticleEntry at(QString address);
    // What tells the article at `address` (an address, or a path on the service) apart.
    static QString keyOf(QStringView address);
    // `runStart` as the entries of that run carry it: at its fixed offset from UTC, as the record
    // writes and reads it, so that no entry looks the time zone up again.
    static QDateTime savedAtOf(const QDateTime& runStart);
};

}  // namespace korvelin
