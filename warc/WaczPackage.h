// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <functional>

#include "util/Expected.h"

namespace korvelin::warc {

// One page a package lists: an article a run saved, in the run's words.
struct WaczPage {
    QString url;
    QString title;
    QDateTime time;  // when the run that saved it started, as the record has it
};

// The pages of a package, asked for one by one so that a long run's list is not held twice.
struct WaczPages {
    std::size_t count = 0;
    std::function<WaczPage(std::size_t)> page;
};

// Where the package of the archive at `warcPath` goes: beside it, ".wacz" for ".warc.gz".
QString waczPathOf(const QString& warcPath);

// Packages a finished web archive (see WarcWriter) as one WACZ 1.1.1 file that replay tools open
// as it is, a zip of:
//   archive/{name}.warc.gz    the archive, stored uncompressed (its gzip members are read by
//                             seeking into the zip)
//   indexes/index.cdxj        its CDXJ index
//   pages/pages.jsonl         the header line, then one line per page: url, title, ts (UTC)
//   datapackage.json          every file above with its size and sha256, the format's version,
//                             when it was made and by what
//   datapackage-digest.json   the sha256 of datapackage.json
// The file is written under a temporary name of `owner` (see createTemp()) in the archive's
// folder, synced and renamed to waczPathOf(warcPath), never over anything there; then the folder
// is synced. A failure leaves no file behind and names the file and the reason. Gives the path.
Expected<QString> writeWacz(const QString& warcPath, const QString& indexPath,
                            const WaczPages& pages, const QString& owner = {});

}  // namespace korvelin::warc
