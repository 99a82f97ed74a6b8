// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "util/Expected.h"
#include "util/FileDescriptor.h"
#include "util/SystemError.h"

namespace korvelin {

// Whether a symbolic link at the path itself is followed. Links in the folders above are
// always followed (a user may keep html/ elsewhere).
enum class Links { Refuse, Follow };

// Opens the regular file at `path` with `flags` (O_RDONLY, O_WRONLY | O_APPEND, O_RDWR |
// O_CREAT, ...; created 0666 less the umask). Never waits on a FIFO or a device: what is not a
// regular file is refused at once ("is a folder", "is not a regular file"). With Links::Refuse
// a symbolic link is refused ("is a symbolic link, not followed") and nothing is created where
// a dangling one points. The descriptor is close-on-exec and blocking. A failure names the path;
// missing() tells a file that is not there.
Expected<FileDescriptor, FileFailure> openRegularFile(const QString& path, int flags,
                                                      Links links = Links::Refuse);

// Reads from the descriptor's position to the end, or up to `limit` bytes when limit >= 0.
// 0, or the errno of a read that failed.
int readAllFrom(int fd, QByteArray& bytes, qint64 limit = -1);

// Reads up to `want` bytes onto the end of `bytes`, from `offset` or, when it is negative, from
// the descriptor's position: the count read (0 at the end), or minus the errno.
qint64 appendFrom(int fd, QByteArray& bytes, qsizetype want, qint64 offset = -1);

// Opens the regular file for reading and reads it whole (or its first `limit` bytes).
Expected<QByteArray, FileFailure> readRegularFile(const QString& path, Links links = Links::Refuse,
                                                  qint64 limit = -1);

}  // namespace korvelin
