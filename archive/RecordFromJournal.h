// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/BackupFolder.h"
#include "archive/SavedRecord.h"

namespace korvelin {

// Adds to `record` every page the journal a cut run left (see PageJournal) names that stands in
// html/ with the very bytes the journal noted, whose article the record lacks and whose file
// neither the record nor an earlier entry gives to another article: the title is the page's
// own. Returns how many were added (they are written with the record's next save()).
int addFromJournal(const BackupFolder& folder, SavedRecord& record);

}  // namespace korvelin
