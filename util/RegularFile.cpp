// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "util/SystemError.h"

namespace korvelin {

namespace {

// The words for what stands where a regular file should, or nothing for a regular file.
std::optional<Failure> notRegular(const QString& path, mode_t mode) {
    if (S_ISDIR(mode))
        return Failure(Failure::NotRegular, QStringLiteral("%1: is a folder").arg(path));
    // stat() follows links, so this case needs a mode that came from lstat().
    if (S_ISLNK(mode))
        return Failure(Failure::NotRegular,
                       QStringLiteral("%1: is a symbolic link, not followed").arg(path));
    if (!S_ISREG(mode))
        return Failure(Failure::NotRegular, QStringLiteral("%1: is not a regular file").arg(path));
    return std::nullopt;
}

}  // namespace

bool isNonEmptyFile(const QString& path, Links links) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    const int got =
        links == Links::Refuse ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st);
    // Any failure of the call counts as no such file, be the path missing or out of reach.
    return got == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Opens first and judges the open descriptor with fstat() afterwards, so the verdict is about the
// very file that was opened, even if the path is replaced meanwhile. The path is looked at again
// only when open() failed, to find better words for the failure.
Expected<FileDescriptor> openRegularFile(const QString& path, int flags, Links links) {
    const QByteArray path8 = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    flags |= O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(path8.constData(), flags, 0666));
    if (!file) {
        // Saved at once, as the lstat() or stat() below may overwrite errno.
        const int error = errno;
        // Said in words of its own: ELOOP ("Too many levels of symbolic links") and ENXIO (a
        // FIFO without a reader) would not tell the user what is there.
        struct stat st {};
        const char* native = path8.constData();
        // ENOENT gets no second look, so it stays NotFound even if something appears at the path
        // in between.
        const bool there = error != ENOENT && (links == Links::Refuse ? ::lstat(native, &st)
                                                                      : ::stat(native, &st)) == 0;
        if (there)
            if (auto what = notRegular(path, st.st_mode)) return *what;
        // A regular file that would not open, for lack of permission for example, keeps the
        // system's reason.
        return systemFailure(path, error);
    }
    // Success alone proves nothing: O_RDONLY also opens a folder and, with O_NONBLOCK, a FIFO.
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return systemFailure(path, errno);
    if (auto what = notRegular(path, st.st_mode)) return *what;
    // O_NONBLOCK served the open alone. It is cleared from the flags as they stand, so that others
    // such as O_APPEND are kept.
    if (::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return systemFailure(path, errno);
    return file;
}

// Grows `bytes` by `want`, reads straight into the new room and cuts off what was not filled: with
// 10 bytes held, 100 wanted and 30 read, the size goes from 10 to 110 to 40. After a failure
// `bytes` is back at its old size.
Expected<qint64> appendFrom(int fd, QByteArray& bytes, qsizetype want, qint64 offset) {
    const qsizetype at = bytes.size();
    bytes.resize(at + want);
    ssize_t n;
    // A signal can interrupt the call before any byte has moved; the same read is then simply
    // repeated.
    do
        n = offset < 0 ? ::read(fd, bytes.data() + at, size_t(want))
                       : ::pread(fd, bytes.data() + at, size_t(want), off_t(offset));
    while (n < 0 && errno == EINTR);
    // Taken before truncate(), which might change errno.
    const int error = n < 0 ? errno : 0;
    bytes.truncate(at + std::max<ssize_t>(n, 0));
    if (error != 0) return systemFailure(error);
    return qint64(n);
}

Outcome readAllFrom(int fd, QByteArray& bytes, qint64 limit) {
    constexpr qint64 kChunk = 64 * 1024;
    // In chunks: reserving the limit would cost its size for a file of a few lines.
    while (limit < 0 || bytes.size() < limit) {
        // Starting from empty `bytes`, a limit of 100000 asks for 65536 bytes and then for 34464.
        // A read may give fewer than asked, so a short count goes round again and just a count of
        // 0 means the end.
        const auto n =
            appendFrom(fd, bytes, limit < 0 ? kChunk : std::min(kChunk, limit - bytes.size()));
        // What earlier chunks brought stays in `bytes`, so a caller must not take it for the whole
        // file.
        if (!n) return n.error();
        if (*n == 0) break;
    }
    return Done{};
}

Outcome checkReadable(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return systemFailure(errno);
    // The access mode is a value within the flags, not a bit of its own, so it is masked out and
    // compared.
    if ((flags & O_ACCMODE) == O_WRONLY)
        return Failure(Failure::Invalid,
                       QStringLiteral("open for writing only, cannot be read back"));
    return Done{};
}

Expected<qint64> seekTo(int fd, qint64 offset, int whence) {
    const off_t at = ::lseek(fd, off_t(offset), whence);
    if (at < 0) return systemFailure(errno);
    return qint64(at);
}

Expected<std::FILE*> streamOf(FileDescriptor file, const char* mode) {
    std::FILE* stream = ::fdopen(file.get(), mode);
    // `file` still owns the descriptor here and closes it on return. It lets go only once the
    // stream exists; otherwise both would close the same number.
    if (!stream) return systemFailure(errno);
    (void)file.release();
    return stream;
}

Expected<qint64> sizeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return systemFailure(errno);
    return qint64(st.st_size);
}

Outcome truncateTo(int fd, qint64 size) {
    // ftruncate() leaves the position alone: after a cut from 500 to 200 bytes, a plain write at
    // 500 would leave a gap of zeros behind the 200.
    if (::ftruncate(fd, off_t(size)) != 0 || ::lseek(fd, off_t(size), SEEK_SET) != off_t(size))
        return systemFailure(errno);
    return Done{};
}

Outcome removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return systemFailure(path, errno);
    return Done{};
}

Expected<QByteArray> readRegularFile(const QString& path, Links links, qint64 limit) {
    auto file = openRegularFile(path, O_RDONLY, links);
    if (!file) return file.error();
    QByteArray bytes;
    // readAllFrom() knows no path, so it is added here; a failure of openRegularFile() names it
    // already.
    if (Outcome read = readAllFrom(file->get(), bytes, limit); !read)
        return read.error().about(path);
    return bytes;
}

}  // namespace korvelin
