// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

#include "util/Expected.h"
#include "util/RegularFile.h"

namespace korvelin {

// Called with a piece of a file that ends with a whole line and the piece's offset in the file;
// returns false to stop the reading.
using LineBlockReader = std::function<bool(QByteArrayView piece, qint64 offset)>;

// Reads the regular file at `path` a block at a time and hands `each` its bytes in pieces that
// end with a whole line (with `lineEnd`; the file's last line may lack one), so a file of any
// size is read in about `blockSize` bytes of memory. A line longer than a block comes whole in
// one piece. A failure names the path; missing() tells a file that is not there.
Expected<Done, FileFailure> readLineBlocks(const QString& path, const LineBlockReader& each,
                                           QByteArrayView lineEnd = "\n",
                                           Links links = Links::Refuse,
                                           qsizetype blockSize = qsizetype(1) << 20);

// The same from an open descriptor, from the file's start, leaving its position alone: 0, or
// the errno of a read that failed.
int readLineBlocks(int fd, const LineBlockReader& each, QByteArrayView lineEnd = "\n",
                   qsizetype blockSize = qsizetype(1) << 20);

// The line that starts at `offset`, without its line end; empty at the end of the file.
Expected<QByteArray, int> readLineAt(int fd, qint64 offset);

}  // namespace korvelin
