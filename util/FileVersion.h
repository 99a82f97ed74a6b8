// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "util/Expected.h"

namespace korvelin {

// A file as it was read, with what tells whether a file found later is still that very file:
// the same file system entry, size and modification time, and the same bytes.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    QByteArray bytes;
};

// Reads the regular file at `path` whole, no link followed. A file written while it was read
// fails as Changed.
Expected<FileVersion> readFileVersion(const QString& path);

// Puts `bytes` in place of the file at `path` only while it is still `version`: someone who saved
// the file meanwhile (in place or by a rename) keeps their bytes. The check is made once the new
// bytes are written, just before the rename, so the window left is that of two system calls.
// True: replaced; false: the file changed or went, and nothing was written.
Expected<bool> replaceIfUnchanged(const QString& path, const FileVersion& version,
                                  const QByteArray& bytes);

}  // namespace korvelin
