// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

#include "util/Expected.h"
#include "util/Sha1.h"

namespace korvelin::warc {

// The pieces a web archive's records are made of.

// RFC 4648 base32, upper case, padded.
QByteArray base32(QByteArrayView bytes);

// A digest as records state it: "sha1:" and the base32 of the SHA-1.
QByteArray digestField(Sha1& sha1);

// "2024-05-01T12:00:00.123456Z": a UTC time to the microsecond.
QByteArray dateField(qint64 microsecondsUtc);
// Its first 14 digits, as indexes sort by: "20240501120000".
QByteArray timestamp14(qint64 microsecondsUtc);

// No header value or warc-fields line may hold a control character: one CR LF would end the
// record's head early. An address keeps its meaning with them (and spaces) percent-encoded;
// any other text gets a space for each (util's oneLine()).
QByteArray uriField(QByteArrayView address);

// What ends every record, after its block.
inline constexpr QByteArrayView kRecordEnd = "\r\n\r\n";

// "<urn:uuid:…>", new each call.
QByteArray newRecordId();

// The payload of a record: bytes in memory, or a stretch of a file open for reading (O_RDONLY or
// O_RDWR), read a block at a time through that descriptor.
class Body {
public:
    Body() = default;
    explicit Body(QByteArray bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
    Body(int fd, qint64 offset, qint64 size) : fd_(fd), offset_(offset), size_(size) {}

    qint64 size() const { return size_; }
    bool inMemory() const { return fd_ < 0; }

    // Hands the bytes to `each` in order. A file shorter than the stretch, or one that cannot be
    // read, is a failure naming the reason.
    Outcome forEachBlock(const std::function<void(QByteArrayView)>& each) const;

private:
    QByteArray bytes_;
    int fd_ = -1;
    qint64 offset_ = 0;
    qint64 size_ = 0;
};

}  // namespace korvelin::warc
