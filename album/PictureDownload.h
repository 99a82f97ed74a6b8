// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <variant>

#include "archive/BackupFolder.h"
#include "run/TaskResult.h"
#include "service/PageAccess.h"

namespace korvelin {

// Downloads one picture of the album into the user's pic/ folder; `launchIndex` is its
// zero-based launch number (the log shows launchIndex + 1). A picture file is only ever written
// whole and its name is the service's content address, so a file already there is the picture:
// it is kept without a request unless `refresh` asks for every picture again (then a new copy
// replaces it). A failed download writes nothing and leaves a good older file untouched.
TaskResult<> downloadPicture(PageAccess& pages, const BackupFolder& folder,
                             const QString& pictureLink, int launchIndex, bool refresh = false);

}  // namespace korvelin
