#include "util/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvelin {

Expected<WriteResult> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                          IfExists ifExists) {
    return writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            // Plain write(2), so a full disk or a size limit is reported by its own name.
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t n =
                    ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0)
                    return Failure{QStringLiteral("%1: %2").arg(
                        path, QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)))};
                done += n;
            }
            return Done{};
        },
        ifExists);
}

Expected<WriteResult> writeFileAtomically(const QString& path, const FillFile& fill,
                                          IfExists ifExists) {
    auto failure = [&](const QString& why) {
        return Failure{QStringLiteral("%1: %2").arg(path, why)};
    };
    const QFileInfo target(path);
    if (ifExists == IfExists::Keep && target.exists()) return WriteResult{true};

    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.korvelin-XXXXXX.part"));
    temp.setAutoRemove(true);
    if (!temp.open()) return failure(temp.errorString());
    if (Outcome filled = fill(temp.handle()); !filled) return filled.error();
    temp.close();

    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (ifExists == IfExists::Replace) {
        if (std::rename(from.constData(), to.constData()) != 0)
            return failure(QString::fromLocal8Bit(std::strerror(errno)));
        temp.setAutoRemove(false);
        return WriteResult{false};
    }
    // A file that appears between the look above and here must win too: QFile::rename would
    // copy over it when the rename fails, so ask the system for a rename that never replaces,
    // or a hard link where the file system lacks that rename.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        temp.setAutoRemove(false);
        return WriteResult{false};
    }
    if (errno == EEXIST) return WriteResult{true};
    if (errno != EINVAL && errno != ENOSYS)
        return failure(QString::fromLocal8Bit(std::strerror(errno)));
    if (::link(from.constData(), to.constData()) == 0) return WriteResult{false};
    if (errno == EEXIST) return WriteResult{true};
    return failure(QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace korvelin
