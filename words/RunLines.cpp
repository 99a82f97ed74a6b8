// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/RunLines.h"

namespace korvelin::words {

// Words the general lines of a run: why it does not start, what cuts it short, what its list pages
// gave and how it ends. The names of runs and the verdicts are bare fragments without punctuation,
// because they are set into the middle of a sentence. The three closing functions return
// templates, not finished lines: the caller still has to fill in the verdict and the counts whose
// markers are left.
QString backupRun() {
    return QStringLiteral("备份");
}
QString repairRun() {
    return QStringLiteral("修复");
}
QString albumRun() {
    return QStringLiteral("相册下载");
}

QString skippedOtherHost(const QString& link) {
    return QStringLiteral(">跳过其他主机上的链接 %1").arg(link);
}

QString userNameIsDots(const QString& shown) {
    return QStringLiteral(">用户名“%1”不能用作文件夹名（不能是 . 或 ..）。").arg(shown);
}

QString userNameIsProgramFile(const QString& shown) {
    return QStringLiteral(">用户名“%1”是本程序在备份文件夹中自己的文件名，不能用作用户的文件夹。")
        .arg(shown);
}

QString userNameRefused(const QString& shown, const QString& character) {
    return QStringLiteral(">用户名“%1”含有不能使用的字符 %2。").arg(shown, character);
}

// Names the blank in words, since a space printed as itself could not be seen in a line such as
// userNameRefused().
QString spaceCharacter() {
    return QStringLiteral("空格");
}

QString cannotCreateFolder(const QString& reason) {
    return QStringLiteral(">无法创建文件夹 %1").arg(reason);
}

QString cannotWriteInFolder(const QString& reason) {
    return QStringLiteral(">无法在文件夹中写入文件 %1").arg(reason);
}

QString runBusy(const QString& run, const QString& user, const QString& process) {
    // An empty process drops the whole bracket, so no empty pair is printed; 4711 gives （进程号
    // 4711）.
    return QStringLiteral(">%1 %2 正在由另一个进程%3进行，本次不运行。")
        .arg(run, user,
             process.isEmpty() ? QString() : QStringLiteral("（进程号 %1）").arg(process));
}

QString cannotSyncToDisk(const QString& reason) {
    return QStringLiteral(">无法将文件写入磁盘 %1").arg(reason);
}

QString warcWritten(const QString& warc, const QString& index) {
    return QStringLiteral(">网页存档：%1，索引：%2").arg(warc, index);
}

QString waczPackaged(const QString& wacz) {
    return QStringLiteral(">网页存档包：%1").arg(wacz);
}

QString cannotWriteWarc(const QString& reason, const QString& run) {
    return QStringLiteral(">无法写入网页存档 %1，本次%2记为未完成。").arg(reason, run);
}

QString requestsCutShort(const QString& run) {
    return QStringLiteral(">请求被中途取消，本次%1记为未完成。").arg(run);
}

QString serverKeepsRefusing(double seconds, const QString& run) {
    // QString::number() drops trailing zeros, so 90.0 prints as 90 and 2.5 as 2.5.
    return QStringLiteral(">服务器持续拒绝请求（%1 秒内没有一次成功），本次%2停止。")
        .arg(QString::number(seconds), run);
}

QString tooManyListPages(qint64 pages) {
    return QStringLiteral(">已读取 %1 页，列表仍未结束，超过页数上限，停止读取。").arg(pages);
}

QString tooManyAddresses(qint64 addresses) {
    return QStringLiteral(">本次读取的地址超过 %1 个上限，停止读取。").arg(addresses);
}

QString listPageHole(const QString& address) {
    return QStringLiteral(
               ">列表页 %1 没有文章，其后的列表页却有：这一页的文章未能读取，"
               "本次记为未完成，下次会重新读取这一段。")
        .arg(address);
}

QString listMissing(const QString& notice, const QString& address) {
    return QStringLiteral("%1：%2 (HTTP 404)").arg(notice, address);
}

QString listPageFailed(const QString& notice, const QString& address, const QString& reason) {
    return QStringLiteral("%1 %2 (%3)").arg(notice, address, reason);
}

QString blogListFailed() {
    return QStringLiteral(">列表页下载失败");
}

QString noSuchBlog(const QString& user) {
    // Without a full stop the phrase can serve as the notice of listMissing(), which puts a colon
    // and the address after it.
    return QStringLiteral(">服务上没有名为 ") + user + QStringLiteral(" 的博客");
}

QString albumListFailed() {
    return QStringLiteral(">相册页下载失败");
}

QString noSuchAlbum(const QString& user) {
    return QStringLiteral(">服务上没有 ") + user + QStringLiteral(" 的默认相册");
}

QString verdictStopped() {
    return QStringLiteral("已中断");
}
QString verdictComplete() {
    return QStringLiteral("完成");
}
QString verdictIncomplete() {
    return QStringLiteral("未完成");
}

QString unreached(const QString& run, const QString& verdict, const QString& host,
                  const QString& reason) {
    return QStringLiteral(">%1%2：无法连接服务 %3（%4）").arg(run, verdict, host, reason);
}

QString backupClosing(qint64 picturesAdded) {
    // The count is filled into its own clause before joining; arg() on the joined text would put
    // it at %1, the verdict's place. With 3 the template is >备份%1：保存 %2 篇，补全图片 3 篇，失败 %3 篇。
    const QString added =
        picturesAdded > 0 ? QStringLiteral("补全图片 %1 篇，").arg(picturesAdded) : QString();
    return QStringLiteral(">备份%1：保存 %2 篇，") + added + QStringLiteral("失败 %3 篇。");
}

QString repairClosing(qint64 picturesAdded, bool resaved, bool contentsWritten) {
    // The arg() below applies to the picture clause alone, so the %2 already in counts survives.
    // Without resaved there is no %2, and as arg() fills the lowest marker left, a caller using it
    // must then pass only the verdict and the failures. With nothing added, resaved or rewritten,
    // the template is >修复%1：失败 %3 篇。
    QString counts;
    if (resaved) counts = QStringLiteral("重新保存 %2 篇，");
    if (picturesAdded > 0) counts += QStringLiteral("补全图片 %1 篇，").arg(picturesAdded);
    return QStringLiteral(">修复%1：") + counts + QStringLiteral("失败 %3 篇") +
           (contentsWritten ? QStringLiteral("，目录页已重写。") : QStringLiteral("。"));
}

QString albumClosing(qint64 kept) {
    // The kept count is joined in as digits, so the markers mean the same in both templates; 12
    // adds 已存在 12 张 before the failures.
    if (kept == 0) return QStringLiteral(">相册下载%1：保存 %2 张，失败 %3 张。");
    return QStringLiteral(">相册下载%1：保存 %2 张，已存在 ") + QString::number(kept) +
           QStringLiteral(" 张，失败 %3 张。");
}

QString indexPageLabel() {
    return QStringLiteral("索引页：");
}
QString contentsPageLabel() {
    return QStringLiteral("目录页：");
}
QString folderLabel() {
    return QStringLiteral("文件夹：");
}
QString filesSeparator() {
    return QStringLiteral("，");
}

}  // namespace korvelin::words
