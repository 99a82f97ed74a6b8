// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/FileDescriptor.h"

#include <cerrno>

#include "util/SystemError.h"

namespace korvelin {

// The descriptor is forgotten before the close, so a failed close is not tried again.
Outcome FileDescriptor::close() {
    if (fd_ < 0) return Done{};
    if (::close(std::exchange(fd_, -1)) != 0) return systemFailure(errno);
    return Done{};
}

}  // namespace korvelin
