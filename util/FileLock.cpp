// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <thread>
#include <utility>

#include "util/RegularFile.h"
#include "util/SystemError.h"

namespace korvelin {

namespace {

// flock without waiting; 0, or the errno (EWOULDBLOCK: held elsewhere).
int lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

}  // namespace

Expected<FileLock> FileLock::take(const QString& lockFile) {
    auto opened = openRegularFile(lockFile, O_RDWR | O_CREAT);
    if (!opened) return opened.error();
    FileDescriptor file = std::move(opened).value();
    if (const int error = lockNow(file.get()); error != 0) {
        if (error != EWOULDBLOCK) return systemFailure(lockFile, error);
        QByteArray holder(32, '\0');
        const ssize_t n = ::pread(file.get(), holder.data(), holder.size(), 0);
        holder.truncate(n > 0 ? n : 0);
        return Failure(Failure::Busy, QString::fromLatin1(holder.trimmed()));
    }
    // Who holds it, for the message a second run shows; the lock does not depend on it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(file.get(), 0) == 0)
        (void)!::pwrite(file.get(), pid.constData(), size_t(pid.size()), 0);
    return FileLock(std::move(file), {});
}

Expected<FileLock> FileLock::acquire(const QString& lockFile, std::chrono::milliseconds wait) {
    const QByteArray path = QFile::encodeName(lockFile);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto opened = openRegularFile(lockFile, O_RDWR | O_CREAT);
        if (!opened) return opened.error();
        FileDescriptor file = std::move(opened).value();
        int error = 0;
        while ((error = lockNow(file.get())) == EWOULDBLOCK &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (error == EWOULDBLOCK)
            return Failure(Failure::Busy,
                           QStringLiteral("%1: locked by another program").arg(lockFile));
        if (error != 0) return systemFailure(lockFile, error);
        // The holder before us removes the file on release: ours counts only if it is still the
        // one at that path, otherwise a third program may already hold a new one.
        struct stat held {};
        struct stat current {};
        if (::fstat(file.get(), &held) == 0 && ::lstat(path.constData(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino)
            return FileLock(std::move(file), path);
    }
}

Expected<FileLock> FileLock::lockOpenFile(FileDescriptor file) {
    if (const int error = lockNow(file.get()); error != 0)
        return error == EWOULDBLOCK ? Failure(Failure::Busy, QString()) : systemFailure(error);
    return FileLock(std::move(file), {});
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        (void)close();
        file_ = std::move(other.file_);
        removeOnRelease_ = std::move(other.removeOnRelease_);
    }
    return *this;
}

FileLock::~FileLock() {
    (void)close();
}

Outcome FileLock::close() {
    // Removed while still held, so nobody locks a file about to vanish.
    if (file_ && !removeOnRelease_.isEmpty()) ::unlink(removeOnRelease_.constData());
    removeOnRelease_.clear();
    return file_.close();
}

}  // namespace korvelin
