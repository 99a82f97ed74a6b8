// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The line of each article and picture a run handles. `number` is its place in the run's
// launch order; `address` its address on the service.
namespace korvelin::words {

QString downloadFailed(qint64 number, const QString& address, const QString& why);
QString saveFailed(qint64 number, const QString& address, const QString& why);
QString picturesNotWritten(qint64 number, const QString& address, const QString& why);
// The reasons of those lines that are the program's own.
QString noArticleBody();
QString articleIncomplete();
QString articleNameOutside(const QString& fileName);
QString pictureNameOutside(const QString& tail);
QString pageKeepsChanging(const QString& fileName);

// `what` is the page's file or the picture's address.
QString alreadyThere(qint64 number, const QString& what);
QString savedAgain(qint64 number, const QString& fileName);
QString picturesAdded(qint64 number, const QString& fileName);

// An article's picture: not fetched (`written` false) or not written.
QString pictureFailed(qint64 number, const QString& pictureAddress, bool written,
                      const QString& why, const QString& articleAddress);
QString tooManyPicturesInArticle(qint64 number, qint64 most, qint64 left,
                                 const QString& articleAddress);
QString runPictureBound(qint64 number, const QString& bound, qint64 left,
                        const QString& articleAddress);

}  // namespace korvelin::words
