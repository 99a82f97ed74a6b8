// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "util/Expected.h"

namespace korvelin {

// Creates one folder level unless a folder is there already; a failure names the folder and
// the system's reason.
Outcome makeFolder(const QString& path);

// Whether anything takes the name `path`: any folder entry, a dangling symbolic link too. A path
// that cannot be looked at counts as taken.
bool nameTaken(const QString& path);

// Whether a file can be created in `folder` (one is created and removed); a failure names the
// folder and the system's reason ("Permission denied", "Read-only file system").
Outcome checkWritable(const QString& folder);

// Removes the temporary files of writers that are gone (see AtomicFile.h): all of them, or with
// `owner` only those that owner named. Only for a folder whose writers (of that owner) are all
// shut out, e.g. by a FileLock. Returns how many were removed.
int removeLeftovers(const QString& folder, const QString& owner = {});

}  // namespace korvelin
