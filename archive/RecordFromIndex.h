// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/BackupFolder.h"
#include "archive/SavedRecord.h"

namespace korvelin {

// Adds to `record` every article the index page lists whose page is there, whole, and that the
// record lacks: the index documents hold each article's address and its file, the page its
// title; the page's modification time stands for the backup that saved it. A file the record
// gives to another article is left out. Returns how many were added (they are written with the
// record's next save()).
int addFromIndexPage(const BackupFolder& folder, SavedRecord& record);

}  // namespace korvelin
