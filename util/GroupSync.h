// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "util/Batches.h"
#include "util/Expected.h"

namespace korvelin {

// Puts on the disk what many writers wrote, sharing the syncs: a writer's call returns once a
// sync of every file system holding its folders has run that started after the call (see
// syncFileSystems()), and writers that ask while one runs share the next one. Runs that finish
// together then make one syncfs between them instead of one each.
class GroupSync {
public:
    GroupSync();
    Outcome sync(const QStringList& folders);

private:
    Batches<QStringList> syncs_;
};

}  // namespace korvelin
