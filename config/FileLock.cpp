#include "config/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <thread>

namespace korvelin {

namespace {
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
}  // namespace

Expected<FileLock> FileLock::acquire(const QString& lockPath, std::chrono::milliseconds wait) {
    const QByteArray path = QFile::encodeName(lockPath);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return Failure{QStringLiteral("%1: %2").arg(lockPath, systemReason(errno))};
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return Failure{error == EWOULDBLOCK
                                   ? QStringLiteral("%1: locked by another program").arg(lockPath)
                                   : QStringLiteral("%1: %2").arg(lockPath, systemReason(error))};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The holder before us removes the file on release: ours counts only if it is still the
        // one at that path, otherwise a third program may already hold a new one.
        struct stat held {};
        struct stat current {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino)
            return FileLock(fd, path);
        ::close(fd);
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    ::unlink(path_.constData());  // while still held, so nobody locks a file about to vanish
    ::close(fd_);
}

}  // namespace korvelin
