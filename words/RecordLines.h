// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The lines about a backup's own files: the record of saved articles, the resume point, the
// index and contents pages, the folder's spellings, and the repair's findings.
namespace korvelin::words {

QString cannotWriteRecord(const QString& reason);
QString cannotReadRecord(const QString& reason);          // a backup: nothing is skipped
QString cannotReadRecordToRepair(const QString& reason);  // a repair
QString recordRebuilt(const QString& recordPath);
QString cutRunPagesFound(int count, const QString& recordPath);
QString failedResumePointKept();
QString cannotWriteResumePoint(const QString& reason);
QString cannotReadResumePoint(const QString& reason);
// The journal of stored points could not be folded into config.ini; they stay stored in it.
QString resumePointsNotFolded(const QString& reason);
QString resumePointWithoutBackup(const QString& userDir, const QString& point);
QString noResumePoint(const QString& user);
QString firstPageEmptyPointKept();
QString resumePointPinned(const QString& point);
QString cannotWriteIndexPage(const QString& reason);
QString cannotWriteContentsPage(const QString& reason);
QString legacyContentsKept(const QString& path);
// `paths` are the spellings' folders, each already shown; `parent` the folder holding them.
QString folderSpellings(const QStringList& paths, const QString& parent);
QString pageWithoutAddress(const QString& where);

}  // namespace korvelin::words
