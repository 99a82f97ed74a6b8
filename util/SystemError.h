// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cerrno>
#include <cstring>

#include "util/Expected.h"

namespace korvelin {

// The system's words for an errno value ("Permission denied"), as the log shows them.
inline QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A failure on one file or folder that keeps the errno behind it, for callers that treat some
// causes apart (a missing file). It is a Failure: it goes wherever one does.
class FileFailure : public Failure {
public:
    FileFailure(QString reason, int error) : Failure(std::move(reason)), error_(error) {}
    // The errno; 0 when the system reported nothing (a file that is not a regular file).
    int error() const { return error_; }
    bool missing() const { return error_ == ENOENT; }

private:
    int error_ = 0;
};

// "path: reason", the form every file error takes in the log.
inline FileFailure systemFailure(const QString& path, int error) {
    return FileFailure(QStringLiteral("%1: %2").arg(path, systemReason(error)), error);
}

}  // namespace korvelin
