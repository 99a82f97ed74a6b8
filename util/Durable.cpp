// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <set>

#include "util/SystemError.h"

namespace korvelin {

// Forces written data to the disk at three widths: whole file systems, one open file, or the
// entries of one folder. A failed system call comes back as a Failure built from its errno. The
// two functions that take paths open a descriptor of their own and close it before they return;
// syncFile() leaves the caller's open.
Outcome syncFileSystems(const QStringList& folders) {
    std::set<dev_t> done;
    for (const QString& folder : folders) {
        const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return systemFailure(folder, errno);
        struct stat st {};
        // Keeps errno past close(), which may overwrite it.
        int error = 0;
        if (::fstat(fd, &st) != 0)
            error = errno;
        else if (done.insert(st.st_dev).second && ::syncfs(fd) != 0)
            error = errno;  // since Linux 5.8 a failed write-back is reported here
        ::close(fd);
        // The first failure ends the loop: later folders are not synced.
        if (error != 0) return systemFailure(folder, error);
    }
    return Done{};
}

Outcome syncFile(int fd) {
    if (::fsync(fd) != 0) return systemFailure(errno);
    return Done{};
}

Outcome syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return systemFailure(folder, errno);
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) return systemFailure(folder, error);
    return Done{};
}

}  // namespace korvelin
