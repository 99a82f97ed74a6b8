#include "util/AtomicFile.h"

#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvelin {

Expected<WriteResult> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                          IfExists ifExists) {
    auto failure = [&](const QString& why) {
        return Failure{QStringLiteral("%1: %2").arg(path, why)};
    };
    const QFileInfo target(path);
    if (ifExists == IfExists::Keep && target.exists()) return WriteResult{true};

    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.korvelin-XXXXXX.part"));
    temp.setAutoRemove(true);
    if (!temp.open()) return failure(temp.errorString());
    // Plain write(2), so a full disk or a size limit is reported by its own name.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(temp.handle(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failure(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
        done += n;
    }
    temp.close();

    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (ifExists == IfExists::Replace) {
        if (std::rename(from.constData(), to.constData()) != 0)
            return failure(QString::fromLocal8Bit(std::strerror(errno)));
        temp.setAutoRemove(false);
        return WriteResult{false};
    }
    // QFile::rename refuses to replace an existing file, atomically where the system allows.
    if (!QFile::rename(temp.fileName(), path)) {
        if (QFileInfo::exists(path)) return WriteResult{true};
        return failure(QStringLiteral("cannot rename into place"));
    }
    temp.setAutoRemove(false);
    return WriteResult{false};
}

}  // namespace korvelin
