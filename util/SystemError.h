// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "util/Failure.h"

// For util's own sources: the only place errno values are read and turned into failures.

namespace korvelin {

// The system's words for an errno value ("Permission denied"), as the log shows them.
QString systemReason(int error);

// The failure an errno value stands for (NotFound, Exists, Busy or Io), in the system's words.
Failure systemFailure(int error);

// "path: reason", the form every file error takes in the log.
inline Failure systemFailure(const QString& path, int error) {
    return systemFailure(error).about(path);
}

}  // namespace korvelin
