// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/BackupFolder.h"
#include "archive/SavedRecord.h"

namespace korvelin {

// Adds to `record` every article the index page lists that the record lacks: the index
// documents hold each article's address and its file, the page its title; the page's
// modification time stands for the backup that saved it. Each row stands alone: it is taken only
// when the page holds the title the row gives, and a file the record or an earlier row gives to
// another article is left out. A row whose page is gone or cut short is taken too when its file
// name is the one its title makes, dated as the row before it, so that the next backup fetches
// the article again into that file. Returns how many were added (they are written with the
// record's next save()).
int addFromIndexPage(const BackupFolder& folder, SavedRecord& record);

}  // namespace korvelin
