// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "util/Expected.h"

namespace korvelin {

// Resume points stored since config.ini was last written, in the folder's journal
// (BackupFolder::resumeJournalIn()): a comment line, then one line per point as it was stored,
// "USER<TAB>ADDRESS" in UTF-8 (a backslash, tab, CR or LF inside a field written "\\", "\t",
// "\r" or "\n"). A folder with many users gets its points appended here, a few bytes each,
// instead of config.ini rewritten whole; the journal is folded into config.ini at the end of
// a run, or on the way when it grows (see ResumeBook). A line cut short by a crash, without its
// line end, is no point.
namespace resume_journal {

struct Point {
    QString user;
    QString lastURL;
};

// The comment line a new journal starts with.
QByteArray header();
// One point as a line, its line end included.
QByteArray line(const Point& point);
// Every point the journal's bytes hold, in the order they were stored.
QList<Point> parse(QByteArrayView bytes);

}  // namespace resume_journal

}  // namespace korvelin
