// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/CheckLines.h"

namespace korvelin::words {

// Words the findings of a check of a backup, and the line that closes it. A finding has no leading
// mark, while the two closing lines open with > and share the tally from counts(). Nothing here
// decides whether a finding applies: the caller picks the function and supplies the paths.
QString noBackup(const QString& user, const QString& userDir) {
    return QStringLiteral("没有 %1 的备份：%2 不存在").arg(user, userDir);
}

QString cannotReadRecordToCheck(const QString& reason) {
    return QStringLiteral("无法读取已保存文章记录 %1").arg(reason);
}

QString recordLineTooLong(qint64 line, qint64 maxKiB, const QString& recordFile) {
    // Both numbers go in before the file name, so a percent sign in the name is not searched for
    // markers.
    return QStringLiteral("已保存文章记录第 %1 行过长（超过 %2 KiB），无法读取 (%3)")
        .arg(line)
        .arg(maxKiB)
        .arg(recordFile);
}

QString nameOutsideHtml(const QString& fileName, const QString& address) {
    return QStringLiteral("文件名指向 html 文件夹之外 %1 (%2)").arg(fileName, address);
}

QString pageMissing(const QString& where, const QString& address) {
    return QStringLiteral("缺少文章页 %1 (%2)").arg(where, address);
}

QString pageIncomplete(const QString& where, const QString& address) {
    return QStringLiteral("文章页不完整 %1 (%2)").arg(where, address);
}

// source is printed after a literal html/, so it comes without that prefix.
QString pictureMissing(const QString& source, const QString& where) {
    return QStringLiteral("缺少图片 html/%1 (%2)").arg(source, where);
}

QString pictureNotKept(const QString& pictureAddress, const QString& where) {
    return QStringLiteral("图片未保存到本地 %1 (%2)").arg(pictureAddress, where);
}

QString recordLacksArticle(const QString& target, const QString& address) {
    return QStringLiteral("记录中缺少文章 %1 (%2)").arg(target, address);
}

QString indexLinkBroken(const QString& target, const QString& indexFile) {
    return QStringLiteral("索引页链接无效 %1 (%2)").arg(target, indexFile);
}

QString pageUnrecorded(const QString& where) {
    return QStringLiteral("记录中没有文章页 %1").arg(where);
}

QString contentsLinkBroken(const QString& target, const QString& contentsFile) {
    return QStringLiteral("目录页链接无效 %1 (%2)").arg(target, contentsFile);
}

QString contentsMissing(const QString& contentsFile) {
    return QStringLiteral("缺少目录页 %1").arg(contentsFile);
}

namespace {

// The tally comes back with its own markers filled, so both closing lines can insert it as one
// text. In checkedDamaged() it directly follows 完好的 and so stands for what was found whole: 2
// problems, 10 pages, 30 pictures and 40 links read 发现 2 处问题；完好的文章页 10 篇，图片 30 张，本地链接 40 个。
QString counts(qint64 pages, qint64 pictures, qint64 links) {
    return QStringLiteral("文章页 %1 篇，图片 %2 张，本地链接 %3 个")
        .arg(pages)
        .arg(pictures)
        .arg(links);
}

}  // namespace

QString checkedWhole(qint64 pages, qint64 pictures, qint64 links) {
    return QStringLiteral(">校验完好：%1。").arg(counts(pages, pictures, links));
}

QString checkedDamaged(qint64 problems, qint64 pages, qint64 pictures, qint64 links) {
    return QStringLiteral(">校验未通过：发现 %1 处问题；完好的%2。")
        .arg(problems)
        .arg(counts(pages, pictures, links));
}

}  // namespace korvelin::words
