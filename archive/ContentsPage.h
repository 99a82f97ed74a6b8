// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "archive/BackupFolder.h"
#include "archive/SavedRecord.h"
#include "util/Expected.h"

namespace korvelin {

// One article as the contents page lists it.
struct ContentsEntry {
    QString title;      // the numbered title as saved, HTML source from the service
    QDateTime savedAt;  // when it was backed up
    QString localFile;  // the saved page, relative to the user's folder ("html/1 标题.html")
    QString webURL;     // the article's address on the service
    QString date;       // the date its page showed, as written; empty when none was kept
};

// {user}/contents page.html: every article ever backed up, newest first, with a search box that
// filters as you type. Standalone: no request leaves the page (its own policy forbids any),
// and a title can show its character references but never add markup. A row shows the title
// without the number its backup gave it (each backup counts from 1), which the search still
// finds, and the date the article's page showed, or else the day it was saved.
QByteArray contentsPageBytes(const QString& userName,
                             const std::vector<ContentsEntry>& newestFirst);

// The record's articles as the contents page lists them: newest backup first, each backup's
// articles in the order it saved them (by launch number). A line without a title takes the
// title its saved page holds, or else the file name without ".html".
std::vector<ContentsEntry> contentsEntries(const SavedRecord& record, const BackupFolder& folder);

// Takes a line for the run's log.
using ContentsNote = std::function<void(const QString& line)>;

// Writes the user's contents page from the record, atomically. A contents page an older version
// wrote as contents.html goes when it holds only what that version wrote (and is not the user's
// own index page); any other file there stays, and `note` is told so.
Outcome writeContentsPage(const BackupFolder& folder, const SavedRecord& record,
                          const ContentsNote& note = {});

// Title source made inert: "<", ">" and quotes escaped; "&" kept where it starts a character
// reference, so the title reads as it does on the service.
QString inertTitle(const QString& titleSource);

}  // namespace korvelin
