// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The lines of a run's frame: its folders and lock, the disk, the web archive, the walk's
// bounds, the verdicts and the closing line. `run` is the run's name ("备份", "修复", …).
namespace korvelin::words {

// The run names that start the closing lines.
QString backupRun();
QString repairRun();
QString albumRun();

QString skippedOtherHost(const QString& link);
// `shown` is the name as shown; `character` comes from characterName().
QString userNameIsDots(const QString& shown);
QString userNameRefused(const QString& shown, const QString& character);
// A user name that is the name of one of the program's own files in the backup folder.
QString userNameIsProgramFile(const QString& shown);
QString spaceCharacter();

QString cannotCreateFolder(const QString& reason);
QString cannotWriteInFolder(const QString& reason);
// `process` is empty when the holder is unknown.
QString runBusy(const QString& run, const QString& user, const QString& process);
QString cannotSyncToDisk(const QString& reason);

QString warcWritten(const QString& warc, const QString& index);
QString waczPackaged(const QString& wacz);
QString cannotWriteWarc(const QString& reason, const QString& run);

QString requestsCutShort(const QString& run);
QString serverKeepsRefusing(double seconds, const QString& run);

QString tooManyListPages(qint64 pages);
QString tooManyAddresses(qint64 addresses);
QString listPageHole(const QString& address);
// A list's first page missing (HTTP 404) and any page not fetched; `notice` is the run's.
QString listMissing(const QString& notice, const QString& address);
QString listPageFailed(const QString& notice, const QString& address, const QString& reason);
QString blogListFailed();
QString noSuchBlog(const QString& user);
QString albumListFailed();
QString noSuchAlbum(const QString& user);

// The verdict words and the line of a service never reached.
QString verdictStopped();
QString verdictComplete();
QString verdictIncomplete();
QString unreached(const QString& run, const QString& verdict, const QString& host,
                  const QString& reason);
// Closing line patterns: %1 the verdict, %2 saved, %3 failed; then the files' labels.
QString backupClosing(qint64 picturesAdded);
QString repairClosing(qint64 picturesAdded, bool resaved, bool contentsWritten);
QString albumClosing(qint64 kept);
QString indexPageLabel();
QString contentsPageLabel();
QString folderLabel();
QString filesSeparator();

}  // namespace korvelin::words
