// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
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
Expected<TempFile> createTemp(const QString& folder, const QString& owner, int access) {
    const QString start = folder + u'/' + tempFilePrefix(owner);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString random =
            QString::number(QRandomGenerator::global()->generate64(), 36).right(10);
        QByteArray name = QFile::encodeName(start + random + QLatin1String(kTempSuffix));
        FileDescriptor fd(::open(name.constData(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) return TempFile{std::move(fd), std::move(name)};
        if (errno != EEXIST) return systemFailure(errno);
    }
    return systemFailure(EEXIST);
}

Outcome renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return Done{};
    if (errno != EINVAL && errno != ENOSYS) return systemFailure(errno);
    // A file system without RENAME_NOREPLACE: link() refuses to replace as well.
    if (::link(from.constData(), to.constData()) != 0) return systemFailure(errno);
    ::unlink(from.constData());
    return Done{};
}

namespace {

// Through a temporary name: for file systems without O_TMPFILE, or without /proc to link by.
// Whatever is at the path counts as taken.
Expected<bool> writeNewFileByRename(const QString& path, QByteArrayView bytes) {
    auto written = writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            if (Outcome done = writeAll(fd, bytes); !done) return done.error().about(path);
            return Done{};
        },
        IfExists::Keep, [](const QString&) { return true; });
    if (!written) return written.error();
    return !written->existed;
}

}  // namespace

Expected<bool> writeNewFile(const QString& path, QByteArrayView bytes, NewFileWay way) {
    if (way == NewFileWay::TemporaryName) return writeNewFileByRename(path, bytes);
    // The folder as the path names it: relative to the working folder as the path itself is.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : QFile::encodeName(path.first(std::max<qsizetype>(slash, 1)));
    FileDescriptor file(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return writeNewFileByRename(path, bytes);
        return systemFailure(path, errno);
    }
    if (Outcome written = writeAll(file.get(), bytes); !written) return written.error().about(path);
    // linkat() never replaces what is there. The unnamed file is linked by its descriptor where
    // the kernel lets its opener do that (newer kernels, or CAP_DAC_READ_SEARCH), which spares a
    // walk through /proc; otherwise (ENOENT) by its /proc name.
    const QByteArray target = QFile::encodeName(path);
    const bool byDescriptor = way != NewFileWay::UnnamedByProcName;
    int linked =
        byDescriptor ? ::linkat(file.get(), "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) : -1;
    if (linked != 0 && (!byDescriptor || errno == ENOENT)) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
        linked =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
    }
    if (linked == 0) {
        if (Outcome closed = file.close(); !closed) {
            ::unlink(target.constData());
            return closed.error().about(path);
        }
        return true;
    }
    if (errno == EEXIST) return false;
    // No /proc, or one that cannot link (some sandboxes): the other way says what else is wrong.
    return writeNewFileByRename(path, bytes);
}

Expected<WriteResult> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                          IfExists ifExists, const IsComplete& isComplete) {
    return writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            if (Outcome written = writeAll(fd, bytes); !written) return written.error().about(path);
            return Done{};
        },
        ifExists, isComplete);
}

Expected<WriteResult> writeFileAtomically(const QString& path, const FillFile& fill,
                                          IfExists ifExists, const IsComplete& givenIsComplete,
                                          const QString& owner) {
    const IsComplete isComplete =
        givenIsComplete ? givenIsComplete : [](const QString& p) { return isNonEmptyFile(p); };
    const bool keep = ifExists == IfExists::Keep;
    // Anything at the path counts, a dangling link too: the rename below replaces a link
    // rather than writing through it.
    struct stat st {};
    const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (keep && present && isComplete(path)) return WriteResult{true};

    // Readable too: a web archive reads a downloaded body back through this descriptor.
    auto made = createTemp(QFileInfo(path).absolutePath(), owner, O_RDWR);
    if (!made) return made.error().about(path);
    const QByteArray temp = made->name;
    if (Outcome filled = fill(made->file.get()); !filled) {
        (void)made->file.close();
        ::unlink(temp.constData());
        return filled.error();
    }
    if (Outcome closed = made->file.close(); !closed) {
        ::unlink(temp.constData());
        return closed.error().about(path);
    }

    const QByteArray target = QFile::encodeName(path);
    // An incomplete file found above is replaced; otherwise a file that appeared meanwhile wins.
    if (!keep || present) {
        if (std::rename(temp.constData(), target.constData()) == 0) return WriteResult{false};
        const Failure failure = systemFailure(path, errno);
        ::unlink(temp.constData());
        return failure;
    }
    Outcome renamed = renameNoReplace(temp, target);
    if (renamed) return WriteResult{false};
    ::unlink(temp.constData());
    if (renamed.error().code() == Failure::Exists && isComplete(path)) return WriteResult{true};
    return renamed.error().about(path);
}

}  // namespace korvelin
