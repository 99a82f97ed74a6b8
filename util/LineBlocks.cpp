// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/LineBlocks.h"

#include <fcntl.h>

#include <QByteArray>

namespace korvelin {

int readLineBlocks(int fd, const LineBlockReader& each, QByteArrayView lineEnd,
                   qsizetype blockSize) {
    QByteArray buffer;
    qint64 offset = 0;  // of buffer's first byte in the file
    for (;;) {
        const qsizetype at = buffer.size();
        const qint64 n = appendFrom(fd, buffer, blockSize, offset + at);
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
        const qint64 n = appendFrom(fd, line, kStep, offset + at);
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
