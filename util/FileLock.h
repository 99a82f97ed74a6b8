// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

#include "util/Expected.h"
#include "util/FileDescriptor.h"

namespace korvelin {

// An exclusive lock between processes on a file (flock), held until the object is destroyed or
// closed. The kernel drops it when its holder dies, so a killed process never leaves a stale
// lock. A lock file is opened as a regular file without following a symbolic link (see
// openRegularFile()): a link or a FIFO in its place is an error naming the path.
class FileLock {
public:
    // Never waits: a lock held elsewhere fails at once as Busy with the holder's process id
    // (empty when unknown) as the reason; a lock file that cannot be opened fails naming it.
    // The file stays and holds the last holder's process id, for that message.
    static Expected<FileLock> take(const QString& lockFile);

    // Waits up to `wait` for another holder to let go, then fails as Busy: "PATH: locked by
    // another program". Taking it writes no bytes, so a full disk shows up as the real failure of
    // whatever is written next; the lock file is removed on release.
    static Expected<FileLock> acquire(const QString& lockFile, std::chrono::milliseconds wait);

    // Locks a file the caller has opened, e.g. one appended to under the lock; never waits
    // (Busy, with no reason, when held elsewhere; otherwise the system's words alone). fd()
    // writes to it.
    static Expected<FileLock> lockOpenFile(FileDescriptor file);

    FileLock(FileLock&& other) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();

    int fd() const { return file_.get(); }
    // Lets go now; fails when the close does, in the system's words alone.
    Outcome close();

private:
    FileLock(FileDescriptor file, QByteArray removeOnRelease)
        : file_(std::move(file)), removeOnRelease_(std::move(removeOnRelease)) {}

    FileDescriptor file_;
    QByteArray removeOnRelease_;  // the lock file's path when acquire() took it
};

}  // namespace korvelin
