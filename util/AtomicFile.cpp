// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/SystemError.h"
#include "util/WriteAll.h"

namespace korvelin {

QString tempFilePrefix(const QString& owner) {
    return QLatin1String(kTempPrefix) + (owner.isEmpty() ? owner : owner + u'-');
}

// Mode 0666 lets the umask (and a default ACL) decide, as for any file the user creates.
int createTemp(const QString& folder, QByteArray& name, const QString& owner, int access) {
    const QString start = folder + u'/' + tempFilePrefix(owner);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString random =
            QString::number(QRandomGenerator::global()->generate64(), 36).right(10);
        name = QFile::encodeName(start + random + QLatin1String(kTempSuffix));
        const int fd = ::open(name.constData(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: link() refuses to replace as well.
    if (::link(from.constData(), to.constData()) != 0) return false;
    ::unlink(from.constData());
    return true;
}

bool isNonEmptyFile(const QString& path) {
    struct stat st {};
    // lstat: a symbolic link is never the file written here, so it is replaced, not kept.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size > 0;
}

Expected<WriteResult> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                          IfExists ifExists, const IsComplete& isComplete) {
    return writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            if (const int error = writeAll(fd, bytes); error != 0)
                return systemFailure(path, error);
            return Done{};
        },
        ifExists, isComplete);
}

Expected<WriteResult> writeFileAtomically(const QString& path, const FillFile& fill,
                                          IfExists ifExists, const IsComplete& isComplete,
                                          const QString& owner) {
    const bool keep = ifExists == IfExists::Keep;
    // Anything at the path counts, a dangling link too: the rename below replaces a link
    // rather than writing through it.
    struct stat st {};
    const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (keep && present && isComplete(path)) return WriteResult{true};

    QByteArray temp;
    // Readable too: a web archive reads a downloaded body back through this descriptor.
    const int fd = createTemp(QFileInfo(path).absolutePath(), temp, owner, O_RDWR);
    if (fd < 0) return systemFailure(path, errno);
    if (Outcome filled = fill(fd); !filled) {
        ::close(fd);
        ::unlink(temp.constData());
        return filled.error();
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return systemFailure(path, error);
    }

    const QByteArray target = QFile::encodeName(path);
    // An incomplete file found above is replaced; otherwise a file that appeared meanwhile wins.
    if (!keep || present) {
        if (std::rename(temp.constData(), target.constData()) == 0) return WriteResult{false};
    } else if (renameNoReplace(temp, target)) {
        return WriteResult{false};
    }
    const int error = errno;
    ::unlink(temp.constData());
    if (keep && error == EEXIST && isComplete(path)) return WriteResult{true};
    return systemFailure(path, error);
}

}  // namespace korvelin
