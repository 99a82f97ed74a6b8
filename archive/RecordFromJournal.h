// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "archive/ArticleEntry.h"
#include "archive/BackupFolder.h"
#include "archive/SavedRecord.h"

namespace korvelin {

// The pages the journal a cut run left (see PageJournal) names that stand in html/ with the very
// bytes noted, whose article the record lacks and whose file neither the record nor an earlier
// entry gives to another article, in journal order: each article once, its title the page's
// own, dated by the run that wrote it.
std::vector<ArticleEntry> pagesFromJournal(const BackupFolder& folder, const SavedRecord& record);

// Whether the page of a journal entry still stands there, whole.
bool journaledPageThere(const BackupFolder& folder, const ArticleEntry& entry);

}  // namespace korvelin
