// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/FileVersion.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "util/AtomicFile.h"
#include "util/RegularFile.h"
#include "util/SystemError.h"
#include "util/WriteAll.h"

namespace korvelin {

namespace {

// Reads a file together with its identity, and later replaces it only if both still match.
// readFileVersion() takes the entry before and after reading the bytes and refuses the file if the
// two differ. replaceIfUnchanged() writes the new bytes to a temporary file first, then reads the
// target again, compares it with the caller's version and renames over it.
FileVersion entryOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, {}};
}

// Leaves the bytes out: readFileVersion() compares with a fresh entry that has none.
bool sameEntry(const FileVersion& a, const FileVersion& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

}  // namespace

Expected<FileVersion> readFileVersion(const QString& path) {
    auto file = openRegularFile(path, O_RDONLY);
    if (!file) return file.error();
    struct stat st {};
    if (::fstat(file->get(), &st) != 0) return systemFailure(path, errno);
    FileVersion version = entryOf(st);
    if (Outcome read = readAllFrom(file->get(), version.bytes); !read)
        return read.error().about(path);
    // Written while it was read: what was read is no version of it.
    if (::fstat(file->get(), &st) != 0) return systemFailure(path, errno);
    // The count is checked too: 90 bytes read from a file of 100 are refused even when the entry
    // is the same.
    if (!sameEntry(entryOf(st), version) || version.bytes.size() != st.st_size)
        return Failure(Failure::Changed, QStringLiteral("%1: changed while it was read").arg(path));
    return version;
}

Expected<bool> replaceIfUnchanged(const QString& path, const FileVersion& version,
                                  const QByteArray& bytes) {
    // Made in the target's own folder, since rename() cannot cross file systems.
    auto made = createTemp(QFileInfo(path).absolutePath());
    if (!made) return made.error().about(path);
    const QByteArray temp = made->name;
    Outcome written = writeAll(made->file.get(), bytes);
    Outcome closed = made->file.close();
    if (!closed || !written) {
        ::unlink(temp.constData());
        return (!written ? written : closed).error().about(path);
    }
    auto now = readFileVersion(path);
    // Stays false when the target is gone or changes during the read: both count as changed, not
    // as errors.
    bool unchanged = false;
    if (now) {
        unchanged = sameEntry(now.value(), version) && now.value().bytes == version.bytes;
    } else if (now.error().code() != Failure::NotFound && now.error().code() != Failure::Changed) {
        ::unlink(temp.constData());
        return now.error();
    }
    if (!unchanged) {
        ::unlink(temp.constData());
        return false;
    }
    if (std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        // Saved before unlink(), which may overwrite errno.
        const int error = errno;
        ::unlink(temp.constData());
        return systemFailure(path, error);
    }
    return true;
}

}  // namespace korvelin
