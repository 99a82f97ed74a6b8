// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "util/AtomicFile.h"
#include "util/SystemError.h"

namespace korvelin {

Outcome makeFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0777) == 0) return Done{};
    // Kept before stat() can overwrite errno, so a plain file in the way is reported as EEXIST.
    const int error = errno;
    struct stat st {};
    // stat() follows links: a symbolic link to a folder counts as one, a dangling link fails with
    // EEXIST.
    if (error == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Done{};
    return systemFailure(path, error);
}

bool nameTaken(const QString& path) {
    struct stat st {};
    // Only ENOENT frees the name; an EACCES on a parent folder makes the answer true.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

Outcome checkWritable(const QString& folder) {
    // Named like a temporary file, so that a probe a crash left behind is removed as one.
    auto probe = createTemp(folder, QStringLiteral("probe"));
    if (!probe) return probe.error().about(folder);
    (void)probe->file.close();
    // Another run's clean-up may have taken it already.
    if (::unlink(probe->name.constData()) != 0 && errno != ENOENT)
        return systemFailure(folder, errno);
    return Done{};
}

int removeLeftovers(const QString& folder, const QString& owner) {
    const QString pattern = tempFilePrefix(owner) + u'*' + QLatin1String(kTempSuffix);
    int removed = 0;
    QDir dir(folder);
    // Without Hidden and System, QDir would leave out dot files and entries it takes for system
    // files. One that cannot be removed is left uncounted and does not stop the rest.
    for (const QString& name :
         dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive))
        if (QFile::remove(dir.filePath(name))) ++removed;
    return removed;
}

}  // namespace korvelin
