// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

#include "archive/BackupFolder.h"
#include "archive/SavedRecord.h"
#include "util/Expected.h"

namespace korvelin {

// Takes a line for the run's log.
using ContentsNote = std::function<void(const QString& line)>;

// {user}/contents page.html: every article ever backed up, newest first, with a search box that
// filters as you type. Standalone: no request leaves the page (its own policy forbids any),
// and a title can show its character references but never add markup. A row shows the title
// without the number its backup gave it (each backup counts from 1), which the search still
// finds, and the date the article's page showed, or else the day it was saved. Newest backup
// first, each backup's articles in the order it saved them (by launch number); a line without a
// title takes the title its saved page holds, or else the file name without ".html".
//
// Writes the user's contents page from the record, atomically. A contents page an older version
// wrote as contents.html goes when it holds only what that version wrote (and is not the user's
// own index page); any other file there stays, and `note` is told so.
Outcome writeContentsPage(const BackupFolder& folder, const SavedRecord& record,
                          const ContentsNote& note = {});

// Title source made inert: "<", ">" and quotes escaped; "&" kept where it starts a character
// reference, so the title reads as it does on the service.
QString inertTitle(const QString& titleSource);

}  // namespace korvelin
