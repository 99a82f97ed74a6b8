/*
 * Ties an exclusive flock to an open descriptor. take() opens the lock file and tries the lock
 * without waiting; then it either reads the holder's process id from the file for the failure, or
 * writes its own there and returns an object owning the descriptor. Moving hands the descriptor on
 * and leaves -1 behind, so just one object closes it, which lets the lock go.
 */
#include "util/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <utility>

#include "util/SystemError.h"

namespace korvelin {

Expected<FolderLock, LockFailure> FolderLock::take(const QString& lockFile) {
    const int fd =
        ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return LockFailure{false, QStringLiteral("%1: %2").arg(lockFile, systemReason(errno))};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        QByteArray holder(32, '\0');
        const ssize_t n = error == EWOULDBLOCK ? ::pread(fd, holder.data(), holder.size(), 0) : -1;
        ::close(fd);
        if (error != EWOULDBLOCK)
            return LockFailure{false, QStringLiteral("%1: %2").arg(lockFile, systemReason(error))};
        holder.truncate(n > 0 ? n : 0);
        return LockFailure{true, QString::fromLatin1(holder.trimmed())};
    }
    // Who holds it, for the message a second run shows; the lock does not depend on it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Emptied first so that a shorter id leaves no old digits: 99 written over 12345 would leave a
    // second line, 45.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    return FolderLock(fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace korvelin
