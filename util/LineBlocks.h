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

// The longest line any file the program writes holds, without its line end: a record line
// (a date, an address, a 255-byte file name, a title of 1,024 characters) or an index row
// fits many times over. A longer line is damage.
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;

// What a reading does with a line that reaches past `maxBytes` before a block ends: it never
// holds one whole. It tells `onLong` where the line starts and skips it; with `keepEnd` it hands
// over the line's last `maxBytes` bytes and its end instead (a piece then starts inside the
// line), for a reader that finds what it wants by looking back from a line end. A longer line
// that a block holds whole comes in its piece: a reader of lines checks their length itself.
struct LongLines {
    qsizetype maxBytes = kMaxLineBytes;
    std::function<void(qint64 offset)> onLong;
    bool keepEnd = false;
};

// Reads the regular file at `path` a block at a time and hands `each` its bytes in pieces that
// end with a whole line (with `lineEnd`; the file's last line may lack one), so a file of any
// size is read in about `blockSize` + `longLines.maxBytes` bytes of memory. A failure names the
// path; its code tells a file that is not there (NotFound).
Outcome readLineBlocks(const QString& path, const LineBlockReader& each,
                       QByteArrayView lineEnd = "\n", Links links = Links::Refuse,
                       qsizetype blockSize = qsizetype(1) << 20, const LongLines& longLines = {});

// The same from an open descriptor, from the file's start, leaving its position alone. A
// failure is in the system's words alone.
Outcome readLineBlocks(int fd, const LineBlockReader& each, QByteArrayView lineEnd = "\n",
                       qsizetype blockSize = qsizetype(1) << 20, const LongLines& longLines = {});

// The line that starts at `offset`, without its line end; empty at the end of the file. Only
// its first kMaxLineBytes + 1 bytes are read: a longer line comes cut, which no reader takes
// for a line it wrote. A failure is in the system's words alone.
Expected<QByteArray> readLineAt(int fd, qint64 offset);

}  // namespace korvelin
