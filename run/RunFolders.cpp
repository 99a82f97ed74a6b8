// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/Folder.h"
#include "words/RunLines.h"

namespace korvelin {

// Sets up a run's folders under a lock and takes them down again if nothing is kept. prepare()
// notes in created_ which folders were absent, and removeMade() works back through that list. The
// first failure ends the preparation.
Outcome RunFolders::prepare(const QStringList& folders, const QString& lockPath,
                            const QStringList& ownFolders) {
    created_.clear();
    folders_ = folders;
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).isDir()) created_.append(folder);
        if (auto made = makeFolder(folder); !made)
            return made.error().toldAs(words::cannotCreateFolder(made.error().reason()));
        if (auto writable = checkWritable(folder); !writable)
            return writable.error().toldAs(words::cannotWriteInFolder(writable.error().reason()));
    }
    lockPath_ = lockPath;
    auto taken = FileLock::take(lockPath_);
    if (!taken) {
        const Failure& why = taken.error();
        if (why.code() != Failure::Busy)
            return why.toldAs(words::cannotWriteInFolder(why.reason()));
        return why.toldAs(words::runBusy(runName_, userName_, why.reason()));
    }
    lock_.emplace(std::move(taken).value());
    // Only with the lock held: before that, another run of this kind could still be using its
    // temporary files.
    for (const QString& folder : ownFolders) removeLeftovers(folder);
    return Done{};
}

void RunFolders::removeMade() {
    QFile::remove(lockPath_);
    lock_.reset();
    // Last made goes first: a folder created inside another must be gone before its parent can be
    // empty.
    for (auto it = created_.crbegin(); it != created_.crend(); ++it)
        QDir().rmdir(*it);  // only when empty
}

}  // namespace korvelin
