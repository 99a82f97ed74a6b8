// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "util/Expected.h"
#include "util/FileLock.h"

namespace korvelin {

// The folders a run works in and its lock, from the command's preparation until the run ends.
class RunFolders {
public:
    // `runName` and `userName` name the run in the line of a lock held by another process.
    RunFolders(QString runName, QString userName)
        : runName_(std::move(runName)), userName_(std::move(userName)) {}

    // Before any request: creates each folder in turn and checks that files can be created
    // there, then takes the run's lock in the first (the user's folder), so that one run of
    // this kind works on it at a time, and removes the temporary files that a killed run left
    // behind in `ownFolders`, the folders no run of another kind writes into. A failure names
    // the folder and the reason.
    Outcome prepare(const QStringList& folders, const QString& lockPath,
                    const QStringList& ownFolders);
    // The folders prepare() was given.
    const QStringList& folders() const { return folders_; }
    // A folder the run made after its preparation (the archive's), removed with the others.
    void madeFolder(const QString& folder) { created_.append(folder); }
    // Nothing of the run is kept: the lock file goes, and the folders it made when empty.
    void removeMade();
    // The run has ended: the next may start.
    void unlock() { lock_.reset(); }

private:
    const QString runName_;
    const QString userName_;
    std::optional<FileLock> lock_;  // held from prepare() until the run ends or goes
    QString lockPath_;
    QStringList folders_;
    QStringList created_;  // in order of creation
};

}  // namespace korvelin
