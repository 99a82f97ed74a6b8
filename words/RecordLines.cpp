// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/RecordLines.h"

namespace korvelin::words {

// Words what a backup or repair reports about the files it keeps for itself. Each result is a
// finished line that opens with >, and the functions only fill in text. Several lines also tell
// the user what the run will do next, so a change in how the caller acts has to be matched here.
QString cannotWriteRecord(const QString& reason) {
    return QStringLiteral(">无法写入已保存文章记录 %1").arg(reason);
}

QString cannotReadRecord(const QString& reason) {
    // The line promises two things the caller has to keep: no saved article is skipped in this
    // run, and the record is not updated. The repair's wording below says that the contents page
    // is not updated either.
    return QStringLiteral(">无法读取已保存文章记录 %1，本次不跳过已保存的文章，记录不会更新。")
        .arg(reason);
}

QString cannotReadRecordToRepair(const QString& reason) {
    return QStringLiteral(">无法读取已保存文章记录 %1，记录与目录页不会更新。").arg(reason);
}

QString recordRebuilt(const QString& recordPath) {
    return QStringLiteral(">已保存文章记录 %1 已按索引页重建。").arg(recordPath);
}

QString cutRunPagesFound(int count, const QString& recordPath) {
    return QStringLiteral(">上次未完成的备份已写下 %1 篇文章页，本次不再下载，记入 %2。")
        .arg(count)
        .arg(recordPath);
}

QString failedResumePointKept() {
    return QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。");
}

QString cannotWriteResumePoint(const QString& reason) {
    return QStringLiteral(">无法写入断点文件 %1").arg(reason);
}

QString resumePointsNotFolded(const QString& reason) {
    return QStringLiteral(">断点已保存在断点日志中，但无法写回断点文件 %1，下次运行时再写回。")
        .arg(reason);
}

QString cannotReadResumePoint(const QString& reason) {
    return QStringLiteral(">无法读取断点文件 %1，本次将完整备份，断点不会更新。").arg(reason);
}

QString resumePointWithoutBackup(const QString& userDir, const QString& point) {
    return QStringLiteral(">%1 中没有断点 %2 所属的备份，本次完整备份。").arg(userDir, point);
}

QString noResumePoint(const QString& user) {
    return QStringLiteral(
               ">config.ini 中没有 %1 的断点，本次重新备份全部文章，"
               "已保存的页面不会被覆盖。")
        .arg(user);
}

QString firstPageEmptyPointKept() {
    return QStringLiteral(">列表第一页没有文章，已保存文章记录中却有：断点保持不变。");
}

QString resumePointPinned(const QString& point) {
    return QStringLiteral(">断点文章 %1 是置顶文章，继续读取列表。").arg(point);
}

QString cannotWriteIndexPage(const QString& reason) {
    return QStringLiteral(">无法写入索引页 %1").arg(reason);
}

QString cannotWriteContentsPage(const QString& reason) {
    return QStringLiteral(">无法写入目录页 %1").arg(reason);
}

QString legacyContentsKept(const QString& path) {
    return QStringLiteral(">旧版本的目录页 %1 中有旧版本不会写下的内容，已保留。").arg(path);
}

QString folderSpellings(const QStringList& paths, const QString& parent) {
    // The folders are joined first, so two of them read as A 和 B; the sentence needs at least two
    // to make sense. The joined text and the parent then go in together, which leaves a percent
    // sign in either as it is.
    return QStringLiteral(
               ">文件夹 %1 只有大小写不同，是同一个博客的备份，本次不运行。"
               "请把它们合并为一个文件夹，或把多余的移出 %2。")
        .arg(paths.join(QStringLiteral(" 和 ")), parent);
}

QString pageWithoutAddress(const QString& where) {
    return QStringLiteral(">文章页 %1 不在记录中，页面上没有它在服务上的地址，无法记入记录。")
        .arg(where);
}

}  // namespace korvelin::words
