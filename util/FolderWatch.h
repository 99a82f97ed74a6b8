// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "util/FileDescriptor.h"

namespace korvelin {

// Tells which folders were made in, or went from, one folder since the last look (inotify), so
// that what a program knows of a large folder stays true without reading the folder again. A
// change is queued when it happens, before the call that made it returns: a look taken after
// another program let go of a lock it made the change under sees it.
class FolderWatch {
public:
    // Nothing when the system watches nothing more (its limit reached, or no inotify).
    static std::optional<FolderWatch> start(const QString& folder);

    struct Change {
        QString name;  // a folder's name in the watched one
        bool added;    // made or moved in; otherwise removed or moved out
    };
    // The changes since the last look, in order; nothing when some may have been lost (too
    // many at once, or the watched folder itself moved or went): the folder must be read again.
    std::optional<std::vector<Change>> changes();

private:
    explicit FolderWatch(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
    bool gone_ = false;  // the watch ended: every look must read the folder
};

}  // namespace korvelin
