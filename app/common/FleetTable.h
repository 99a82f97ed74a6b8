// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// The closing table of a run of many blogs, after its run(): a header, then one line per blog in
// list order (user, saved, failed, verdict; "-" for the counts of a blog not started), without
// line ends. Columns are padded as a terminal shows them, a wide (CJK) character taking two.
QStringList fleetTable(const Fleet& fleet, const FleetTableWords& words);

// The columns a terminal gives the text: two for each wide character, one for any other.
qsizetype displayWidth(QStringView text);

}  // namespace korvelin
