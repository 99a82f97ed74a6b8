// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/SystemError.h"

#include <cerrno>
#include <cstring>

namespace korvelin {

// Turns errno values into failures: systemFailure() picks the code, Io where the value has none of
// its own, and systemReason() supplies the words.
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Failure systemFailure(int error) {
    Failure::Code code = Failure::Io;
    if (error == ENOENT)
        code = Failure::NotFound;
    else if (error == EEXIST)
        code = Failure::Exists;
    else if (error == EWOULDBLOCK)
        code = Failure::Busy;
    return Failure(code, systemReason(error));
}

}  // namespace korvelin
