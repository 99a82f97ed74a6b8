#pragma once

#include <QString>

#include "util/Expected.h"

namespace korvelin {

// Why a lock was not taken: another process holds it (busy), or the lock file cannot be opened.
struct LockFailure {
    bool busy = false;
    QString why;  // the lock file and the system's reason, or the holder's process id when busy
    const QString& reason() const { return why; }
};

// An exclusive lock on a lock file (flock), held until the object is destroyed: one process at
// a time works on what the file guards. The lock goes with the process, so a killed run never
// leaves it behind; the file itself stays and holds the last holder's process id.
class FolderLock {
public:
    // Never waits: a lock held elsewhere fails at once with busy set.
    static Expected<FolderLock, LockFailure> take(const QString& lockFile);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace korvelin
