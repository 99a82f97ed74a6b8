// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/ArticleLines.h"

namespace korvelin::words {

namespace {

// Builds the Chinese wording for what became of an article or a picture in a run, as plain strings
// with no state behind them. The three article failures share one shape through failed(): number,
// what went wrong, address, and the reason in brackets. The functions that take no number return
// bare phrases to be passed in as that reason. The remaining ones are whole lines that start with
// the number.
QString failed(qint64 number, const QString& word, const QString& address, const QString& why) {
    // The number goes in alone, then the three texts together in one pass. Chained calls would
    // search the inserted address again and take the %2 of an escape such as %2F for a place
    // marker.
    return QStringLiteral("%1 %2 %3 (%4)").arg(number).arg(word, address, why);
}

}  // namespace

QString downloadFailed(qint64 number, const QString& address, const QString& why) {
    return failed(number, QStringLiteral("下载失败"), address, why);
}

QString saveFailed(qint64 number, const QString& address, const QString& why) {
    return failed(number, QStringLiteral("保存失败"), address, why);
}

QString picturesNotWritten(qint64 number, const QString& address, const QString& why) {
    return failed(number, QStringLiteral("图片未写入页面"), address, why);
}

QString noArticleBody() {
    return QStringLiteral("页面中没有文章正文");
}
QString articleIncomplete() {
    return QStringLiteral("文章页不完整");
}

QString articleNameOutside(const QString& fileName) {
    return QStringLiteral("文件名 %1 指向 html 文件夹之外").arg(fileName);
}

QString pictureNameOutside(const QString& tail) {
    return QStringLiteral("文件名 %1 指向 pic 文件夹之外").arg(tail);
}

QString pageKeepsChanging(const QString& fileName) {
    return QStringLiteral("%1 在补存图片时一再被改动，保留原样，下次备份再补").arg(fileName);
}

QString alreadyThere(qint64 number, const QString& what) {
    return QStringLiteral("%1 已存在 %2").arg(number).arg(what);
}

QString savedAgain(qint64 number, const QString& fileName) {
    return QStringLiteral("%1 重新保存 %2").arg(number).arg(fileName);
}

QString picturesAdded(qint64 number, const QString& fileName) {
    return QStringLiteral("%1 补存图片 %2").arg(number).arg(fileName);
}

QString pictureFailed(qint64 number, const QString& pictureAddress, bool written,
                      const QString& why, const QString& articleAddress) {
    return QStringLiteral("%1 %2 %3 (%4) 文章 %5")
        .arg(number)
        .arg(written ? QStringLiteral("图片保存失败") : QStringLiteral("图片下载失败"),
             pictureAddress, why, articleAddress);
}

QString tooManyPicturesInArticle(qint64 number, qint64 most, qint64 left,
                                 const QString& articleAddress) {
    // The address goes in last, so no later arg() can mistake a percent escape in it for a marker.
    return QStringLiteral("%1 图片超过每篇 %2 张的上限，其余 %3 张未下载 文章 %4")
        .arg(number)
        .arg(most)
        .arg(left)
        .arg(articleAddress);
}

QString runPictureBound(qint64 number, const QString& bound, qint64 left,
                        const QString& articleAddress) {
    return QStringLiteral("%1 本次图片已达上限（%2），%3 张未下载 文章 %4")
        .arg(number)
        .arg(bound)
        .arg(left)
        .arg(articleAddress);
}

}  // namespace korvelin::words
