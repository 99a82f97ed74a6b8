// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <optional>

#include "archive/BackupFolder.h"
#include "archive/ResumeBook.h"
#include "util/FolderWatch.h"
#include "util/KeySet.h"

namespace korvelin {

// The folder holding the backups of many blogs (appDir): the users' folders in it and their
// resume points, shared by every run of one invocation, so that a folder of any size is read
// once for all its blogs rather than once for each. The folders of the users expect() names are
// looked up in one pass over the folder and kept true by watching it (FolderWatch): another
// program's new folder is seen before this one claims a name.
class BlogsFolder {
public:
    explicit BlogsFolder(QString path);
    BlogsFolder(const BlogsFolder&) = delete;
    BlogsFolder& operator=(const BlogsFolder&) = delete;

    const QString& path() const { return path_; }
    ResumeBook& resumePoints() { return book_; }

    // The users the invocation will run: their folders are looked up now, their resume points at
    // the first read. A user refused for its name, or with two folders whose names differ only in
    // case, fails (the first found), saying which.
    Outcome expect(const QStringList& users);
    // As BackupFolder::find() and claim(), from what is known of the folder.
    Expected<BackupFolder> find(const QString& user);
    Expected<FolderClaim> claim(const QString& user,
                                std::chrono::milliseconds wait = std::chrono::seconds(10));

private:
    // The names of the folders that match `user` without regard to case. Under the lock.
    QStringList spellingsLocked(const QString& user);
    // Reads the folder again for every expected user. Under the lock.
    void readLocked();

    const QString path_;
    ResumeBook book_;
    std::mutex mutex_;
    KeySet expected_;  // by ini::sectionKey(): case folded
    // The spellings of expected users that have a folder, by key hash.
    QHash<std::uint64_t, QStringList> index_;
    std::optional<FolderWatch> watch_;  // keeps index_ true; none: every look reads the folder
};

}  // namespace korvelin
