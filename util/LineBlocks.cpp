// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/LineBlocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>

namespace korvelin {

namespace {

// Reads up to `want` bytes at `offset` onto the end of `bytes`; the count read (0 at the end),
// or minus the errno.
qint64 appendAt(int fd, QByteArray& bytes, qint64 offset, qsizetype want) {
    const qsizetype at = bytes.size();
    bytes.resize(at + want);
    ssize_t n;
    do n = ::pread(fd, bytes.data() + at, size_t(want), off_t(offset));
    while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : 0;
    bytes.truncate(at + std::max<ssize_t>(n, 0));
    return error != 0 ? -qint64(error) : qint64(n);
}

}  // namespace

int readLineBlocks(int fd, const LineBlockReader& each, QByteArrayView lineEnd,
                   qsizetype blockSize) {
    QByteArray buffer;
    qint64 offset = 0;  // of buffer's first byte in the file
    for (;;) {
        const qsizetype at = buffer.size();
        const qint64 n = appendAt(fd, buffer, offset + at, blockSize);
        if (n < 0) return int(-n);
        if (n == 0) break;
        // What is left of a block holds no line end: only one reaching into the new bytes can
        // end a line.
        const qsizetype from = std::max<qsizetype>(0, at - (lineEnd.size() - 1));
        const qsizetype found = QByteArrayView(buffer).sliced(from).lastIndexOf(lineEnd);
        if (found < 0) continue;  // one long line: read on until it ends
        const qsizetype end = from + found + lineEnd.size();
        if (!each(QByteArrayView(buffer).first(end), offset)) return 0;
        offset += end;
        buffer.remove(0, end);
    }
    if (!buffer.isEmpty()) each(QByteArrayView(buffer), offset);
    return 0;
}

Expected<Done, FileFailure> readLineBlocks(const QString& path, const LineBlockReader& each,
                                           QByteArrayView lineEnd, Links links,
                                           qsizetype blockSize) {
    auto file = openRegularFile(path, O_RDONLY, links);
    if (!file) return file.error();
    if (const int error = readLineBlocks(file->get(), each, lineEnd, blockSize); error != 0)
        return systemFailure(path, error);
    return Done{};
}

Expected<QByteArray, int> readLineAt(int fd, qint64 offset) {
    constexpr qsizetype kStep = 4096;
    QByteArray line;
    for (;;) {
        const qsizetype at = line.size();
        const qint64 n = appendAt(fd, line, offset + at, kStep);
        if (n < 0) return int(-n);
        if (const qsizetype end = line.indexOf('\n', at); end >= 0) {
            line.truncate(end);
            break;
        }
        if (n == 0) break;
    }
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace korvelin
