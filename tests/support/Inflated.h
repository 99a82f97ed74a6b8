// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <zlib.h>

#include <QByteArray>

namespace korvelin::test {

// What zlib reads back of one stream, in either framing (inflate detects which); "(broken)" when
// it does not end, or bytes follow it.
inline QByteArray inflated(const QByteArray& compressed) {
    z_stream z{};
    inflateInit2(&z, 15 + 32);
    QByteArray out;
    char buffer[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && z.avail_in == 0 ? out : QByteArray("(broken)");
}

}  // namespace korvelin::test
