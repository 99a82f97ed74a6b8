// SPDX-License-Identifier: GPL-3.0-or-later
#include "warc/WarcRecord.h"

#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "util/OneLine.h"
#include "util/RegularFile.h"

namespace korvelin::warc {

// Turns digests, times, addresses and payloads into the bytes that records hold. digestField()
// builds on base32(), and both date functions on utcTime(), so a record's date and its index
// timestamp agree. Body::forEachBlock() passes a payload on from memory or by offset from a file,
// so it can be run more than once. In base32() at most 12 bits are pending, and leftover bits are
// padded with zeros: the byte 0x66 gives 12 and 24, "MY======".
QByteArray base32(QByteArrayView bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray out;
    out.reserve((bytes.size() + 4) / 5 * 8);
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | uchar(c);
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
    while (out.size() % 8 != 0) out += '=';
    return out;
}

QByteArray digestField(Sha1& sha1) {
    // The 20 bytes of a SHA-1 make exactly 32 characters, so no padding appears.
    return "sha1:" + base32(sha1.result());
}

namespace {

// The calendar of a UTC time, read with gmtime_r and written with snprintf: every transfer
// states two dates in its records and a third in its index line, and this takes a third of the
// time of formatting a QDateTime.
struct UtcTime {
    tm fields{};
    int microseconds = 0;
};

UtcTime utcTime(qint64 microsecondsUtc) {
    qint64 seconds = microsecondsUtc / 1'000'000;
    qint64 microseconds = microsecondsUtc % 1'000'000;
    // Division rounds towards zero, so times before 1970 need a borrow: -1 becomes second -1 and
    // microsecond 999999, that is 23:59:59.999999 on 1969-12-31.
    if (microseconds < 0) {
        microseconds += 1'000'000;
        --seconds;
    }
    UtcTime time;
    const time_t since = time_t(seconds);
    gmtime_r(&since, &time.fields);
    time.microseconds = int(microseconds);
    return time;
}

}  // namespace

QByteArray dateField(qint64 microsecondsUtc) {
    const UtcTime time = utcTime(microsecondsUtc);
    const tm& t = time.fields;
    char text[48];
    // snprintf returns the length without the closing zero, 27 for a four-digit year. tm counts
    // years from 1900 and months from 0.
    const int size =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, time.microseconds);
    return QByteArray(text, size);
}

QByteArray timestamp14(qint64 microsecondsUtc) {
    // The microseconds are dropped, not rounded, so the digits match those of dateField().
    const tm t = utcTime(microsecondsUtc).fields;
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900,
                                   t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return QByteArray(text, size);
}

QByteArray uriField(QByteArrayView address) {
    QByteArray out;
    out.reserve(address.size());
    for (const char c : address) {
        // A '%' is left as it is, so escapes already there are not escaped twice: "a b%20c"
        // becomes "a%20b%20c".
        if (isControlByte(c) || c == ' ')
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

QByteArray newRecordId() {
    return "<urn:uuid:" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '>';
}

Outcome Body::forEachBlock(const std::function<void(QByteArrayView)>& each) const {
    if (inMemory()) {
        // One call even for an empty body, whereas an empty stretch of a file makes none.
        each(bytes_);
        return Done{};
    }
    // Read through the descriptor itself: reopening it by name needs /proc, which containers
    // and chroots may lack, and the name may be gone.
    if (Outcome readable = checkReadable(fd_); !readable)
        return readable.error().about(QStringLiteral("body file"));
    constexpr qint64 kBlock = 1024 * 1024;
    QByteArray block;
    block.reserve(qsizetype(std::min(kBlock, std::max<qint64>(size_, 1))));
    for (qint64 done = 0; done < size_;) {
        // Reuses the memory for each block, so the view given to `each` holds only during that
        // call.
        block.resize(0);
        const auto n =
            appendFrom(fd_, block, qsizetype(std::min(kBlock, size_ - done)), offset_ + done);
        if (!n) return n.error().about(QStringLiteral("body file"));
        if (*n == 0)
            return Failure(Failure::Io,
                           QStringLiteral("body file: shorter than its %1 bytes").arg(size_));
        each(QByteArrayView(block));
        done += *n;
    }
    return Done{};
}

}  // namespace korvelin::warc
