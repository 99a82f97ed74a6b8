// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// What verify finds: each damage's text, and its closing line. `where` is a page's local link
// ("html/{file}"); `address` the article's address on the service.
namespace korvelin::words {

QString noBackup(const QString& user, const QString& userDir);
QString cannotReadRecordToCheck(const QString& reason);
QString recordLineTooLong(qint64 line, qint64 maxKiB, const QString& recordFile);
QString nameOutsideHtml(const QString& fileName, const QString& address);
QString pageMissing(const QString& where, const QString& address);
QString pageIncomplete(const QString& where, const QString& address);
QString pictureMissing(const QString& source, const QString& where);
QString pictureNotKept(const QString& pictureAddress, const QString& where);
QString recordLacksArticle(const QString& target, const QString& address);
QString indexLinkBroken(const QString& target, const QString& indexFile);
QString pageUnrecorded(const QString& where);
QString contentsLinkBroken(const QString& target, const QString& contentsFile);
QString contentsMissing(const QString& contentsFile);

QString checkedWhole(qint64 pages, qint64 pictures, qint64 links);
QString checkedDamaged(qint64 problems, qint64 pages, qint64 pictures, qint64 links);

}  // namespace korvelin::words
