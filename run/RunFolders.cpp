// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/Folder.h"

namespace korvelin {

Outcome RunFolders::prepare(const QStringList& folders, const QString& lockPath,
                            const QStringList& ownFolders) {
    created_.clear();
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).isDir()) created_.append(folder);
        if (auto made = makeFolder(folder); !made)
            return Failure(QStringLiteral(">无法创建文件夹 %1").arg(made.error().reason()));
        if (auto writable = checkWritable(folder); !writable)
            return Failure(
                QStringLiteral(">无法在文件夹中写入文件 %1").arg(writable.error().reason()));
    }
    lockPath_ = lockPath;
    auto taken = FileLock::take(lockPath_);
    if (!taken) {
        const Failure& why = taken.error();
        if (why.code() != Failure::Busy)
            return Failure(QStringLiteral(">无法在文件夹中写入文件 %1").arg(why.reason()));
        return Failure(QStringLiteral(">%1 %2 正在由另一个进程%3进行，本次不运行。")
                           .arg(runName_, userName_,
                                why.reason().isEmpty()
                                    ? QString()
                                    : QStringLiteral("（进程号 %1）").arg(why.reason())));
    }
    lock_.emplace(std::move(taken).value());
    for (const QString& folder : ownFolders) removeLeftovers(folder);
    return Done{};
}

void RunFolders::removeMade() {
    QFile::remove(lockPath_);
    lock_.reset();
    for (auto it = created_.crbegin(); it != created_.crend(); ++it)
        QDir().rmdir(*it);  // only when empty
}

}  // namespace korvelin
