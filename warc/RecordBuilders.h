// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "http/ExchangeListener.h"
#include "util/Expected.h"
#include "warc/Cdxj.h"
#include "warc/WarcRecord.h"

namespace korvelin::warc {

// One record, ready to write: one gzip member compressed already, or (a body in a file) its head
// with the body to stream through a gzip member of `level` when it is written.
struct Record {
    QByteArray compressed;
    QByteArray head;  // WARC header and HTTP head, when the body streams
    Body body;
    int level = 1;                   // zlib's
    std::optional<CdxjEntry> entry;  // a response's index line, less where it lies
    QByteArray indexStart;           // the entry's lineStart(), made outside the writer's lock
};

using Fields = QList<std::pair<QByteArray, QByteArray>>;

// The warcinfo record that starts a file: the software and the format, then `fields`.
Record warcinfoRecord(const QByteArray& recordId, const QString& fileName, const Fields& fields);

// What the records of one request and its answer share.
struct HopIds {
    QByteArray url;         // as uriField states it
    QByteArray date;        // when the request went out
    QByteArray requestId;   // empty when no request went out
    QByteArray answerId;    // of the response, or of the note standing in for it
    QByteArray warcinfoId;  // of the file's warcinfo record
};

// The request as sent (its head).
Record requestRecord(const CapturedHop& hop, const HopIds& ids);

// The answer as received: its head restated for the body as kept, and the body. A body in a file
// is read once for its digests here and streamed again when written; one that cannot be read
// back is a failure naming the address.
Expected<Record> responseRecord(const CapturedHop& hop, const HopIds& ids);

// For a hop without a whole answer: a metadata record ("fetch-failure: reason", and the status
// line when one came) in the answer's place.
Record failureRecord(const CapturedHop& hop, const HopIds& ids);

}  // namespace korvelin::warc
