// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ResumeBook.h"

#include <fcntl.h>

#include <QFile>

#include "archive/BackupFolder.h"
#include "config/IniFile.h"
#include "util/Durable.h"
#include "util/FileLock.h"
#include "util/RegularFile.h"
#include "util/WriteAll.h"

namespace korvelin {

namespace {

constexpr QStringView kKey = u"lastURL";
// From this size on config.ini gets its new points appended to the journal rather than being
// written again for each group of them.
constexpr qint64 kJournalFrom = 256 * 1024;
// A journal this large is folded into config.ini on the way; otherwise at the end of the run.
constexpr qint64 kFoldAt = 1024 * 1024;

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool ResumeBook::FileState::operator==(const FileState& other) const {
    if (exists != other.exists) return false;
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       sameTime(modified, other.modified) && sameTime(changed, other.changed));
}

ResumeBook::FileState ResumeBook::stateOf(const QString& path, bool followLink) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    FileState state;
    if ((followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return state;
    state.exists = true;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modified = st.st_mtim;
    state.changed = st.st_ctim;
    return state;
}

ResumeBook::ResumeBook(QString appDir)
    : appDir_(std::move(appDir)),
      path_(BackupFolder::resumeFileIn(appDir_)),
      journal_(BackupFolder::resumeJournalIn(appDir_)),
      writes_([this](Batch& batch) {
          // One point a user in a batch: the one given last.
          Batch points;
          QHash<QString, size_t> at;
          for (resume_journal::Point& point : batch) {
              const QString key = ini::sectionKey(point.user);
              if (auto it = at.constFind(key); it != at.cend()) {
                  points[*it] = std::move(point);
              } else {
                  at.insert(key, points.size());
                  points.push_back(std::move(point));
              }
          }
          return store(points);
      }) {}

namespace {

std::uint64_t keyHash(const QString& user) {
    return ini::sectionHash(user);
}

}  // namespace

void ResumeBook::expect(const QStringList& users) {
    std::vector<std::uint64_t> keys;
    keys.reserve(size_t(users.size()));
    for (const QString& user : users) keys.push_back(keyHash(user));
    std::lock_guard lock(mutex_);
    expected_.add(keys);
    foundValid_ = false;
}

Outcome ResumeBook::lookUp(const QString& user) {
    const std::uint64_t asked = keyHash(user);
    const auto wanted = [&](std::uint64_t hash) { return hash == asked || expected_.open(hash); };
    const FileState config = stateOf(path_, true);
    const FileState journal = stateOf(journal_, false);
    auto found = ini::scanFile(path_, wanted, kKey);
    if (!found) return found.error();
    found_.clear();
    for (auto it = found->cbegin(); it != found->cend(); ++it)
        found_.insert(it.key(), {it->section, it->value});
    if (journal.exists) {
        auto bytes = readRegularFile(journal_);
        if (!bytes && bytes.error().code() != Failure::NotFound) return bytes.error();
        if (bytes)
            for (const resume_journal::Point& point : resume_journal::parse(bytes.value())) {
                const std::uint64_t key = keyHash(point.user);
                if (wanted(key)) found_[key] = {true, point.lastURL.left(ini::kMaxValueLength)};
            }
    }
    // Kept only when nothing wrote meanwhile: the next read would not know what.
    foundValid_ = stateOf(path_, true) == config && stateOf(journal_, false) == journal;
    seenConfig_ = config;
    seenJournal_ = journal;
    return Done{};
}

Expected<ResumeBook::Point> ResumeBook::read(const QString& user) {
    std::unique_lock lock(mutex_);
    // A change the book is making itself would look like another program's until it is made.
    ownWriteDone_.wait(lock, [this] { return ownWrites_ == 0; });
    const std::uint64_t key = keyHash(user);
    // What the last look found holds for an expected user not read yet while nobody wrote since.
    const bool known = foundValid_ && expected_.open(key) && stateOf(path_, true) == seenConfig_ &&
                       stateOf(journal_, false) == seenJournal_;
    if (!known)
        if (Outcome looked = lookUp(user); !looked) return looked.error();
    expected_.take(key);
    Point point = found_.take(key);
    if (!point.section) absent_.insert(key);
    return point;
}

Outcome ResumeBook::write(const QString& user, const QString& lastURL) {
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t key = keyHash(user);
        expected_.take(key);
        found_.remove(key);
    }
    return writes_.submit({user, lastURL});
}

Outcome ResumeBook::store(const Batch& batch) {
    auto held = FileLock::acquire(ini::lockFileOf(path_), std::chrono::seconds(10));
    if (!held) return held.error();
    const FileState config = stateOf(path_, true);
    const FileState journal = stateOf(journal_, false);
    bool ownView;
    {
        std::lock_guard lock(mutex_);
        ownView = config == seenConfig_ && journal == seenJournal_;
        ++ownWrites_;
    }
    // Users known to have no section get theirs appended to config.ini: a few bytes each, and
    // config.ini stays the whole truth for them. The others change a line in it.
    Batch added;
    Batch changed;
    {
        std::lock_guard lock(mutex_);
        for (const resume_journal::Point& point : batch)
            (ownView && absent_.contains(keyHash(point.user)) ? added : changed).push_back(point);
    }
    const auto changesOf = [](const Batch& points) {
        QList<ini::Change> changes;
        for (const resume_journal::Point& point : points)
            changes.append({point.user, kKey.toString(), point.lastURL});
        return changes;
    };
    Outcome stored = Done{};
    if (!added.empty()) stored = ini::appendSectionsLocked(path_, changesOf(added));
    if (stored && !changed.empty()) {
        if (journal.exists || config.size >= kJournalFrom) {
            stored = appendToJournal(changed, journal);
            if (stored && stateOf(journal_, false).size >= kFoldAt) stored = foldJournal();
        } else {
            stored = ini::editFileLocked(path_, changesOf(changed));
        }
    }
    std::lock_guard lock(mutex_);
    if (stored)
        for (const resume_journal::Point& point : batch) absent_.remove(keyHash(point.user));
    // What the book found for the users still to be read stays true when it wrote the files
    // last: it changed only the points of users read already.
    if (ownView && stored) {
        seenConfig_ = stateOf(path_, true);
        seenJournal_ = stateOf(journal_, false);
    } else {
        foundValid_ = false;
    }
    --ownWrites_;
    ownWriteDone_.notify_all();
    return stored;
}

Outcome ResumeBook::appendToJournal(const Batch& batch, const FileState& before) {
    auto opened = openRegularFile(journal_, O_RDWR | O_APPEND | O_CREAT);
    if (!opened) return opened.error();
    const int fd = opened->get();
    QByteArray bytes;
    auto size = sizeOf(fd);
    if (!size) return size.error().about(journal_);
    if (size.value() == 0) {
        bytes = resume_journal::header();
    } else {
        // A line a crash cut short gets its end, so that it does not swallow the first point.
        QByteArray last;
        if (appendFrom(fd, last, 1, size.value() - 1) && last != "\n") bytes = "\n";
    }
    for (const resume_journal::Point& point : batch) bytes += resume_journal::line(point);
    Outcome written = writeAll(fd, bytes);
    if (written) written = syncFile(fd);
    if (!written) {
        // No point half stored: what the failed write left goes again.
        (void)truncateTo(fd, size.value());
        return written.error().about(journal_);
    }
    if (!before.exists) return syncFolder(appDir_);
    return Done{};
}

Outcome ResumeBook::foldJournal() {
    auto bytes = readRegularFile(journal_);
    if (!bytes) return bytes.error().code() == Failure::NotFound ? Outcome(Done{}) : bytes.error();
    QHash<QString, qsizetype> at;  // the change of each section, the last point stored winning
    QList<ini::Change> changes;
    for (const resume_journal::Point& point : resume_journal::parse(bytes.value())) {
        const QString key = ini::sectionKey(point.user);
        const ini::Change change{point.user, kKey.toString(), point.lastURL};
        if (auto it = at.constFind(key); it != at.cend()) {
            changes[*it] = change;
        } else {
            at.insert(key, changes.size());
            changes.append(change);
        }
    }
    if (Outcome edited = ini::editFileLocked(path_, changes); !edited) return edited;
    if (Outcome removed = removeFile(journal_); !removed) return removed;
    return syncFolder(appDir_);
}

Outcome ResumeBook::close() {
    std::lock_guard lock(mutex_);
    if (!stateOf(journal_, false).exists) return Done{};
    auto held = FileLock::acquire(ini::lockFileOf(path_), std::chrono::seconds(10));
    if (!held) return held.error();
    const bool ownView =
        stateOf(path_, true) == seenConfig_ && stateOf(journal_, false) == seenJournal_;
    Outcome folded = foldJournal();
    if (ownView && folded) {
        seenConfig_ = stateOf(path_, true);
        seenJournal_ = stateOf(journal_, false);
    } else {
        foundValid_ = false;
    }
    return folded;
}

}  // namespace korvelin
