// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/LineBlocks.h"

#include <fcntl.h>

#include <QByteArray>
#include <algorithm>

namespace korvelin {

Outcome readLineBlocks(int fd, const LineBlockReader& each, QByteArrayView lineEnd,
                       qsizetype blockSize, const LongLines& longLines) {
    // The last bytes of a buffer without a line end may start one the next block completes.
    const qsizetype pending = lineEnd.size() - 1;
    const qsizetype bound = longLines.maxBytes;
    QByteArray buffer;
    qint64 offset = 0;    // of buffer's first byte in the file
    bool inLong = false;  // the buffer starts inside a long line
    auto drop = [&](qsizetype n) {
        buffer.remove(0, n);
        offset += n;
    };
    for (;;) {
        // Reads on from the end of what is held, so a line begun in one block is completed by the
        // next.
        const auto read = appendFrom(fd, buffer, blockSize, offset + buffer.size());
        if (!read) return read.error();
        if (*read == 0) break;
        if (inLong && !longLines.keepEnd) {
            const qsizetype end = buffer.indexOf(lineEnd);
            if (end < 0) {
                // With "\r\n" one byte stays, since a '\r' at the end may belong to a line end
                // whose '\n' comes next.
                drop(std::max<qsizetype>(0, buffer.size() - pending));
                continue;
            }
            drop(end + lineEnd.size());
            inLong = false;
        }
        // Everything up to the last line end goes out as one piece; the unfinished line after it
        // stays in the buffer for the next round.
        const qsizetype found = buffer.lastIndexOf(lineEnd);
        if (found < 0) {
            // `pending` is allowed on top because those bytes may be half a line end: with a bound
            // of 65536 and "\r\n", 65537 bytes can still be a line within the bound.
            if (buffer.size() <= bound + pending) continue;  // a line not ended yet
            // Told before drop() moves `offset`, which is still the line's start; inLong keeps it
            // to one call a line.
            if (!inLong && longLines.onLong) longLines.onLong(offset);
            inLong = true;
            drop(buffer.size() - (longLines.keepEnd ? bound + pending : pending));
            continue;
        }
        inLong = false;
        const qsizetype end = found + lineEnd.size();
        if (!each(QByteArrayView(buffer).first(end), offset)) return Done{};
        drop(end);
    }
    // What is left is a last line without a line end. The tail of a long line being skipped is not
    // handed over.
    if (!buffer.isEmpty() && !(inLong && !longLines.keepEnd)) each(QByteArrayView(buffer), offset);
    return Done{};
}

Outcome readLineBlocks(const QString& path, const LineBlockReader& each, QByteArrayView lineEnd,
                       Links links, qsizetype blockSize, const LongLines& longLines) {
    auto file = openRegularFile(path, O_RDONLY, links);
    if (!file) return file.error();
    if (Outcome read = readLineBlocks(file->get(), each, lineEnd, blockSize, longLines); !read)
        return read.error().about(path);
    return Done{};
}

Expected<QByteArray> readLineAt(int fd, qint64 offset) {
    constexpr qsizetype kStep = 4096;
    QByteArray line;
    for (;;) {
        const qsizetype at = line.size();
        const auto read = appendFrom(fd, line, kStep, offset + at);
        if (!read) return read.error();
        const qint64 n = *read;
        // The search starts at the new bytes, as the earlier ones held no '\n'.
        if (const qsizetype end = line.indexOf('\n', at); end >= 0) {
            line.truncate(end);
            break;
        }
        if (n == 0 || line.size() > kMaxLineBytes) break;
    }
    // Takes off the '\r' of a "\r\n" line end, and also one that ends a cut or unended line.
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace korvelin
