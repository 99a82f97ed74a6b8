// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "archive/BackupFolder.h"
#include "archive/BlogsFolder.h"
#include "config/Settings.h"
#include "run/LinkSource.h"
#include "run/Run.h"
#include "run/RunDriver.h"

namespace korvelin {

// What a run makes in the user's folder and how it keeps other runs out: the folders, each
// made in turn, the lock taken in the first, and the folders no run of another kind writes into.
struct FolderUse {
    QStringList folders;
    QString lock;
    QStringList ownFolders;
};

// A run of one user's folder: owns the user, the settings, the driver, the folder and what the
// preparation found, and claims the folder (see BackupFolder::claim()). A kind of run adds its
// hooks: which folders it uses, what it reads before the first request, where its links come
// from, and what it does with each (RunTask) and around them (RunKind).
class FolderRun : public Run, protected RunKind, protected RunTask {
public:
    // Claims the user's folder, makes the kind's folders and takes its lock, then lets the kind
    // read what it needs. A kind with nothing to do claims nothing.
    [[nodiscard]] Outcome prepare() final;
    void execute() final;
    void stop() final { driver_.stop(); }
    const RunSummary& summary() const final { return driver_.summary(); }
    void shareHost(HostShare* share) { driver_.shareHost(share); }
    // Finds the user's folder through `blogs` (which must outlive the run), shared with the
    // other runs on the folder, instead of looking at the folder on its own. Set before
    // prepare().
    void useBlogsFolder(BlogsFolder* blogs) { blogs_ = blogs; }
    void share(RunShare share) { driver_.share(std::move(share)); }
    const BackupFolder& folder() const { return folder_; }

protected:
    // `runName` names the run in messages and starts its closing line.
    FolderRun(QString runName, QString appDir, QString userName, Settings settings, RunSink& sink);

    // Whether the run has anything to do; nothing: prepare() claims nothing.
    virtual bool hasWork() const { return true; }
    // The folder is claimed (folder() is settled): the folders the run makes and its lock.
    virtual FolderUse useFolder() = 0;
    // The folders are there and locked: what the run reads before its first request. A failure
    // means the run must not start; what only keeps it from being complete goes to prepared().
    virtual Outcome afterClaim() { return Done{}; }
    // Where the run's links come from; made as execute() starts.
    virtual std::unique_ptr<LinkSource> makeSource() = 0;

    // Without a shared one, the run looks at the folder through a BlogsFolder of its own (whose
    // resume points it closes at the end) rather than on its own. Set in the constructor.
    void keepOwnBlogsFolder() { ownBlogsWhenAlone_ = true; }
    BlogsFolder& blogs() { return *blogs_; }

    const QString& appDir() const { return appDir_; }
    const QString& userName() const { return userName_; }
    const Settings& settings() const { return settings_; }
    // Every line the run logs passes here, made one line.
    RunSink& sink() { return driver_.sink(); }
    RunDriver& driver() { return driver_; }
    const RunDriver& driver() const { return driver_; }
    bool stopped() const { return driver_.stopped(); }
    // What the preparation found that keeps the run from being complete.
    RunVerdict& prepared() { return prepared_; }

private:
    const QString appDir_;
    const QString userName_;
    const Settings settings_;
    RunDriver driver_;
    RunVerdict prepared_;
    BackupFolder folder_;                    // settled by prepare()
    BlogsFolder* blogs_ = nullptr;           // shared, or ownBlogs_
    std::unique_ptr<BlogsFolder> ownBlogs_;  // its book closed at the end
    bool ownBlogsWhenAlone_ = false;
};

}  // namespace korvelin
