// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <zlib.h>

#include <QByteArray>

namespace korvelin::test {

// One compressed stream read back from the start of some bytes.
struct Inflation {
    QByteArray out;
    qint64 used = 0;     // the compressed bytes it took
    bool ended = false;  // whether the stream ended whole
};

// zlib's `windowBits`: 15 + 16 reads gzip alone, 15 + 32 either framing (inflate detects which).
inline Inflation inflateStream(QByteArrayView bytes, int windowBits) {
    z_stream z{};
    inflateInit2(&z, windowBits);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    Inflation read;
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        read.out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    read.used = qint64(z.total_in);
    read.ended = status == Z_STREAM_END;
    inflateEnd(&z);
    return read;
}

// What zlib reads back of one stream, in either framing; "(broken)" when it does not end, or
// bytes follow it.
inline QByteArray inflated(const QByteArray& compressed) {
    const Inflation read = inflateStream(compressed, 15 + 32);
    return read.ended && read.used == compressed.size() ? read.out : QByteArray("(broken)");
}

}  // namespace korvelin::test
