// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

#include "util/Expected.h"
#include "util/FileDescriptor.h"

namespace korvelin {

// Why a lock was not taken: another process holds it (busy), or the lock file cannot be opened.
struct LockFailure {
    bool busy = false;
    QString why;  // the lock file and the system's reason, or the holder's process id when busy
    const QString& reason() const { return why; }
};

// An exclusive lock between processes on a file (flock), held until the object is destroyed or
// closed. The kernel drops it when its holder dies, so a killed process never leaves a stale
// lock. A lock file is opened as a regular file without following a symbolic link (see
// openRegularFile()): a link or a FIFO in its place is an error naming the path.
class FileLock {
public:
    // Never waits: a lock held elsewhere fails at once with busy set and the holder's process
    // id (empty when unknown) as the reason. The file stays and holds the last holder's
    // process id, for that message.
    static Expected<FileLock, LockFailure> take(const QString& lockFile);

    // Waits up to `wait` for another holder to let go, then says "PATH: locked by another
    // program". Taking it writes no bytes, so a full disk shows up as the real failure of
    // whatever is written next; the lock file is removed on release.
    static Expected<FileLock> acquire(const QString& lockFile, std::chrono::milliseconds wait);

    // Locks a file the caller has opened, e.g. one appended to under the lock; never waits
    // (busy, with no reason, when held elsewhere). fd() writes to it.
    static Expected<FileLock, LockFailure> lockOpenFile(FileDescriptor file);

    FileLock(FileLock&& other) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();

    int fd() const { return file_.get(); }
    // Lets go now: 0, or the errno of a close that failed.
    int close();

private:
    FileLock(FileDescriptor file, QByteArray removeOnRelease)
        : file_(std::move(file)), removeOnRelease_(std::move(removeOnRelease)) {}

    FileDescriptor file_;
    QByteArray removeOnRelease_;  // the lock file's path when acquire() took it
};

}  // namespace korvelin
