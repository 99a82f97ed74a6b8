// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

#include "util/Expected.h"
#include "util/FileDescriptor.h"

namespace korvelin {

// Whether a symbolic link at the path itself is followed. Links in the folders above are
// always followed (a user may keep html/ elsewhere).
enum class Links { Refuse, Follow };

// Whether a regular file that is not empty stands at `path`: all that can be known of a file the
// program wrote in one piece. With Links::Refuse a symbolic link is no such file (a link is
// never the file written here, so it is replaced, not kept).
bool isNonEmptyFile(const QString& path, Links links = Links::Refuse);

// Opens the regular file at `path` with `flags` (O_RDONLY, O_WRONLY | O_APPEND, O_RDWR |
// O_CREAT, ...; created 0666 less the umask). Never waits on a FIFO or a device: what is not a
// regular file is refused at once ("is a folder", "is not a regular file"). With Links::Refuse
// a symbolic link is refused ("is a symbolic link, not followed") and nothing is created where
// a dangling one points. The descriptor is close-on-exec and blocking. A failure names the path;
// its code tells a file that is not there (NotFound) and what is no regular file (NotRegular).
Expected<FileDescriptor> openRegularFile(const QString& path, int flags,
                                         Links links = Links::Refuse);

// Reads from the descriptor's position to the end, or up to `limit` bytes when limit >= 0. A
// failure is in the system's words alone.
Outcome readAllFrom(int fd, QByteArray& bytes, qint64 limit = -1);

// Reads up to `want` bytes onto the end of `bytes`, from `offset` or, when it is negative, from
// the descriptor's position: the count read (0 at the end). A failure is in the system's words
// alone.
Expected<qint64> appendFrom(int fd, QByteArray& bytes, qsizetype want, qint64 offset = -1);

// Whether the open descriptor can be read from: one open for writing only fails as Invalid.
Outcome checkReadable(int fd);

// Moves the descriptor's position (lseek): the new one.
Expected<qint64> seekTo(int fd, qint64 offset, int whence);

// A stdio stream on the descriptor (fdopen with `mode`), which then owns it. A failure is in the
// system's words alone, and the descriptor is closed.
Expected<std::FILE*> streamOf(FileDescriptor file, const char* mode);

// The open file's size. A failure is in the system's words alone.
Expected<qint64> sizeOf(int fd);

// Cuts the open file to `size` bytes and puts its position there. A failure is in the system's
// words alone.
Outcome truncateTo(int fd, qint64 size);

// Removes the folder entry at `path` (a link itself, never its target); nothing there is no
// failure. A failure names the path.
Outcome removeFile(const QString& path);

// Opens the regular file for reading and reads it whole (or its first `limit` bytes).
Expected<QByteArray> readRegularFile(const QString& path, Links links = Links::Refuse,
                                     qint64 limit = -1);

}  // namespace korvelin
