// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/BlogsFolder.h"

#include <QDir>

#include "config/IniFile.h"

namespace korvelin {

// Finds users' folders through an in-memory index, so that one read of the directory serves many
// lookups. expect() fills the index, and a later find() first applies the changes the watch
// reports; claim() looks through find(), so it sees them too. mutex_ guards the index, the
// expected keys and the watch.
BlogsFolder::BlogsFolder(QString path) : path_(std::move(path)), book_(path_) {}

Outcome BlogsFolder::expect(const QStringList& users) {
    book_.expect(users);
    std::vector<std::uint64_t> keys;
    keys.reserve(size_t(users.size()));
    for (const QString& user : users) keys.push_back(ini::sectionHash(user));
    std::lock_guard lock(mutex_);
    // Before the read below, which keeps only names with an expected key.
    expected_.add(keys);
    // Watched before it is read: nothing made meanwhile is missed.
    if (!watch_) watch_ = FolderWatch::start(path_);
    readLocked();
    for (const QString& user : users)
        if (auto found =
                BackupFolder::fromSpellings(path_, user, index_.value(ini::sectionHash(user)));
            !found)
            return found.error();
    return Done{};
}

void BlogsFolder::readLocked() {
    index_.clear();
    for (const QString& name :
         QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const std::uint64_t key = ini::sectionHash(name);
        if (expected_.contains(key)) index_[key].append(name);
    }
}

QStringList BlogsFolder::spellingsLocked(const QString& user) {
    const std::uint64_t key = ini::sectionHash(user);
    // The index holds nothing for an unexpected user and may be stale without a watch.
    if (!watch_ || !expected_.contains(key)) return BackupFolder::spellingsIn(path_, user);
    if (auto changes = watch_->changes(); !changes) {
        readLocked();
    } else {
        for (const FolderWatch::Change& change : *changes) {
            const std::uint64_t changed = ini::sectionHash(change.name);
            if (!expected_.contains(changed)) continue;
            QStringList& names = index_[changed];
            // A folder made between the watch's start and the read can be in both: with "Anna"
            // indexed and reported as added, removing first leaves one "Anna", not two spellings.
            names.removeAll(change.name);
            if (change.added) names.append(change.name);
            if (names.isEmpty()) index_.remove(changed);
        }
    }
    return index_.value(key);
}

Expected<BackupFolder> BlogsFolder::find(const QString& user) {
    std::lock_guard lock(mutex_);
    return BackupFolder::fromSpellings(path_, user, spellingsLocked(user));
}

Expected<FolderClaim> BlogsFolder::claim(const QString& user, std::chrono::milliseconds wait) {
    // Called without mutex_, which find() takes itself and which is not recursive.
    return BackupFolder::claim(path_, user, wait, [this, &user] { return find(user); });
}

}  // namespace korvelin
