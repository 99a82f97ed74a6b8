// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/WriteAll.h"

#include <unistd.h>

#include <cerrno>

#include "util/SystemError.h"

namespace korvelin {

// Repeats write() until all is out, since one call may take only a part: if 60 of 100 bytes went,
// the next call starts at 60 with 40 left.
Outcome writeAll(int fd, QByteArrayView bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return systemFailure(n < 0 ? errno : ENOSPC);
        done += n;
    }
    return Done{};
}

}  // namespace korvelin
