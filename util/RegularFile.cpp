// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <optional>

namespace korvelin {

namespace {

// The words for what stands where a regular file should, or nothing for a regular file.
std::optional<FileFailure> notRegular(const QString& path, mode_t mode, int error) {
    if (S_ISDIR(mode)) return FileFailure(QStringLiteral("%1: is a folder").arg(path), EISDIR);
    if (S_ISLNK(mode))
        return FileFailure(QStringLiteral("%1: is a symbolic link, not followed").arg(path), ELOOP);
    if (!S_ISREG(mode))
        return FileFailure(QStringLiteral("%1: is not a regular file").arg(path), error);
    return std::nullopt;
}

}  // namespace

Expected<FileDescriptor, FileFailure> openRegularFile(const QString& path, int flags, Links links) {
    const QByteArray path8 = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    flags |= O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(path8.constData(), flags, 0666));
    if (!file) {
        const int error = errno;
        // Said in words of its own: ELOOP ("Too many levels of symbolic links") and ENXIO (a
        // FIFO without a reader) would not tell the user what is there.
        struct stat st {};
        const char* native = path8.constData();
        const bool there = error != ENOENT && (links == Links::Refuse ? ::lstat(native, &st)
                                                                      : ::stat(native, &st)) == 0;
        if (there)
            if (auto what = notRegular(path, st.st_mode, error)) return *what;
        return systemFailure(path, error);
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return systemFailure(path, errno);
    if (auto what = notRegular(path, st.st_mode, 0)) return *what;
    if (::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return systemFailure(path, errno);
    return file;
}

qint64 appendFrom(int fd, QByteArray& bytes, qsizetype want, qint64 offset) {
    const qsizetype at = bytes.size();
    bytes.resize(at + want);
    ssize_t n;
    do
        n = offset < 0 ? ::read(fd, bytes.data() + at, size_t(want))
                       : ::pread(fd, bytes.data() + at, size_t(want), off_t(offset));
    while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : 0;
    bytes.truncate(at + std::max<ssize_t>(n, 0));
    return error != 0 ? -qint64(error) : qint64(n);
}

int readAllFrom(int fd, QByteArray& bytes, qint64 limit) {
    constexpr qint64 kChunk = 64 * 1024;
    // In chunks: reserving the limit would cost its size for a file of a few lines.
    while (limit < 0 || bytes.size() < limit) {
        const qint64 n =
            appendFrom(fd, bytes, limit < 0 ? kChunk : std::min(kChunk, limit - bytes.size()));
        if (n < 0) return int(-n);
        if (n == 0) break;
    }
    return 0;
}

Expected<QByteArray, FileFailure> readRegularFile(const QString& path, Links links, qint64 limit) {
    auto file = openRegularFile(path, O_RDONLY, links);
    if (!file) return file.error();
    QByteArray bytes;
    if (const int error = readAllFrom(file->get(), bytes, limit); error != 0)
        return systemFailure(path, error);
    return bytes;
}

}  // namespace korvelin
