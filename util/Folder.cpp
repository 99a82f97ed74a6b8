#include "util/Folder.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace korvelin {

Outcome makeFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0777) == 0) return Done{};
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Done{};
    return Failure(
        QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace korvelin
