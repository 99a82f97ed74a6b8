#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

#include "util/Expected.h"

namespace korvelin {

// An exclusive lock between processes on a lock file (flock), held until destruction. The
// kernel drops it when its holder dies, so a killed writer leaves no stale lock. Taking it
// writes no bytes, so a full disk shows up as the real failure of whatever is written next;
// "locked by another program" is said only when another holder kept it for the whole wait.
class FileLock {
public:
    static Expected<FileLock> acquire(const QString& lockPath, std::chrono::milliseconds wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

private:
    FileLock(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    QByteArray path_;
};

}  // namespace korvelin
