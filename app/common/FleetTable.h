// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "run/Fleet.h"

namespace korvelin {

// The words of the table that closes a run of many blogs, in the language of its reader.
struct FleetTableWords {
    QString user;
    QString saved;
    QString failed;
    QString verdict;
    std::function<QString(BlogVerdict)> verdictWord;
};

// The closing table of a run of many blogs, after its run(), as cells: a header, then one row
// per blog in list order (user, saved, failed, verdict; "-" for the counts of a blog not
// started).
QList<QStringList> fleetTableCells(const Fleet& fleet, const FleetTableWords& words);

// The same as lines for a terminal, without line ends: columns padded as a terminal shows them,
// a wide (CJK) character taking two, the counts aligned on the right.
QStringList fleetTable(const Fleet& fleet, const FleetTableWords& words);

// The columns a terminal gives the text: two for each wide character, one for any other.
qsizetype displayWidth(QStringView text);

}  // namespace korvelin
