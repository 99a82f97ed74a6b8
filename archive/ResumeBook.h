// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>

#include "archive/ResumeJournal.h"
#include "util/Batches.h"
#include "util/Expected.h"
#include "util/KeySet.h"

namespace korvelin {

// The resume points of a backup folder's users: config.ini in the folder, section [user], key
// lastURL, plus the points stored since it was last written (the journal, see ResumeJournal.h).
// One book serves every run of an invocation on the folder, so that a folder of any number of
// users costs no pass over config.ini per blog:
// - a read looks up, in one pass, every user expect() named that has not been read yet, and
//   later reads take theirs from what that pass found as long as neither file changed since
//   (another program's write makes the next read look again);
// - writes of runs that finish together are stored together, with one sync. While config.ini is
//   small it is written again with the new points; once it is large, or a journal is there,
//   the points are appended to the journal instead, which close() folds into config.ini (and a
//   write does on the way once the journal has grown large).
// Every change is made under config.ini's lock (ini::lockFileOf()), so programs sharing the
// folder never lose each other's points.
class ResumeBook {
public:
    explicit ResumeBook(QString appDir);
    ResumeBook(const ResumeBook&) = delete;
    ResumeBook& operator=(const ResumeBook&) = delete;

    struct Point {
        // config.ini has the user's section: a backup of the user started since the file was
        // made. Without it the next backup is a full one.
        bool section = false;
        QString lastURL;  // empty when none
    };

    // The users whose points are read next: the next read that has to look looks for them all.
    void expect(const QStringList& users);
    // The user's point as the folder holds it now.
    Expected<Point> read(const QString& user);
    // Stores the user's point (an empty one keeps the section without a point) and returns once
    // it is on the disk.
    Outcome write(const QString& user, const QString& lastURL);
    // Folds a journal into config.ini. Done when there is none.
    Outcome close();

    // config.ini, as messages name it.
    const QString& path() const { return path_; }

private:
    // What a file looked like when the book last read or wrote it.
    struct FileState {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const FileState& other) const;
    };
    static FileState stateOf(const QString& path, bool followLink);

    using Batch = std::vector<resume_journal::Point>;
    // Reads the points of every expected user not read yet, and of `user`; what it found is
    // kept while the files stay as they were read.
    Outcome lookUp(const QString& user);
    // Stores a batch under the lock: the one write a group of writers shares.
    Outcome store(const Batch& batch);
    Outcome appendToJournal(const Batch& batch, const FileState& before);
    Outcome foldJournal();

    const QString appDir_;
    const QString path_;
    const QString journal_;

    std::mutex mutex_;
    KeySet expected_;  // users by ini::sectionKey(), taken once read or written
    // The points of expected users not read yet that have a section, by key hash, as of the
    // states below; one not here has none.
    QHash<std::uint64_t, Point> found_;
    bool foundValid_ = false;
    // Users read without a section and not written yet: true while the files are as the book
    // last left them.
    QSet<std::uint64_t> absent_;
    int ownWrites_ = 0;  // stores under way: reads wait for them rather than look again
    std::condition_variable ownWriteDone_;
    FileState seenConfig_;
    FileState seenJournal_;

    Batches<resume_journal::Point> writes_;
};

}  // namespace korvelin
