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
#include "util/WriteAll.h"

namespace korvelin {

namespace {

FileVersion entryOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, {}};
}

bool sameEntry(const FileVersion& a, const FileVersion& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

}  // namespace

Expected<FileVersion, FileFailure> readFileVersion(const QString& path) {
    auto file = openRegularFile(path, O_RDONLY);
    if (!file) return file.error();
    struct stat st {};
    if (::fstat(file->get(), &st) != 0) return systemFailure(path, errno);
    FileVersion version = entryOf(st);
    if (const int error = readAllFrom(file->get(), version.bytes); error != 0)
        return systemFailure(path, error);
    // Written while it was read: what was read is no version of it.
    if (::fstat(file->get(), &st) != 0) return systemFailure(path, errno);
    if (!sameEntry(entryOf(st), version) || version.bytes.size() != st.st_size)
        return FileFailure(QStringLiteral("%1: changed while it was read").arg(path), EAGAIN);
    return version;
}

Expected<bool> replaceIfUnchanged(const QString& path, const FileVersion& version,
                                  const QByteArray& bytes) {
    QByteArray temp;
    const int fd = createTemp(QFileInfo(path).absolutePath(), temp);
    if (fd < 0) return Failure(systemFailure(path, errno));
    const int written = writeAll(fd, bytes);
    if (::close(fd) != 0 || written != 0) {
        const int error = written != 0 ? written : errno;
        ::unlink(temp.constData());
        return Failure(systemFailure(path, error));
    }
    auto now = readFileVersion(path);
    bool unchanged = false;
    if (now) {
        unchanged = sameEntry(now.value(), version) && now.value().bytes == version.bytes;
    } else if (!now.error().missing() && now.error().error() != EAGAIN) {
        ::unlink(temp.constData());
        return Failure(now.error());
    }
    if (!unchanged) {
        ::unlink(temp.constData());
        return false;
    }
    if (std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return Failure(systemFailure(path, error));
    }
    return true;
}

}  // namespace korvelin
