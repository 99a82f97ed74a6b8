// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/BackupFolder.h"
#include "archive/SavedRecord.h"

namespace korvelin {

// Adds to `record` every article the index page lists whose page is there, whole, and that the
// record lacks: the index documents hold each article's address and its file, the page its
// title; the page's modification time stands for the backup that saved it. Each row stands
// alone: it is taken only when the page holds the title the row gives, and a file the record
// or an earlier row gives to another article is left out. Returns how many were added (they are
// written with the record's next save()).
int addFromIndexPage(const BackupFolder& folder, SavedRecord& record);

}  // namespace korvelin
