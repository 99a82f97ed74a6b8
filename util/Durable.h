// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "util/Expected.h"

namespace korvelin {

// Writes every file system holding one of `folders` to the disk (syncfs, once per file system):
// the files written there and the renames that put them in place survive a power cut once this
// has succeeded. A failure names the folder and the system's reason.
Outcome syncFileSystems(const QStringList& folders);

// Writes one open file's bytes to the disk (fsync). A failure is in the system's words alone.
Outcome syncFile(int fd);

// Makes the entries of one folder durable (fsync of the folder), e.g. after a rename into it.
Outcome syncFolder(const QString& folder);

}  // namespace korvelin
