// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumRun.h"

#include <QDateTime>

#include "album/PictureDownload.h"
#include "service/ServiceAddress.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink, bool refresh)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      folder_(appDir_, userName_),
      refresh_(refresh) {}

Outcome AlbumRun::prepare() {
    auto claim = BackupFolder::claim(appDir_, userName_);
    if (!claim) return claim.error();
    folder_ = claim->folder;
    // A backup of the same user may be writing in the user's folder: only pic/ is the album's.
    return prepareFolders({folder_.userDir(), folder_.albumDir()}, folder_.albumLock(),
                          {folder_.albumDir()});
}

AlbumRun::ListPages AlbumRun::listPages() const {
    return {[this](int page) { return service::albumPage(settings_.blogHost, userName_, page); },
            &PageAccess::pictureLinks, QStringLiteral(">相册页下载失败"),
            QStringLiteral(">服务器持续拒绝请求（%1 秒内没有一次成功），本次相册下载停止。"),
            QStringLiteral(">服务上没有 ") + userName_ + QStringLiteral(" 的默认相册")};
}

TaskOutcome<std::monostate> AlbumRun::runTask(RunContext<std::monostate>& ctx, const QString& link,
                                              int launchIndex) {
    return downloadPicture(ctx.pages, folder_, link, launchIndex, refresh_);
}

std::optional<AlbumRun::WarcTarget> AlbumRun::warcTarget() const {
    return WarcTarget{folder_.warcFile(QDateTime::currentDateTimeUtc()), QStringLiteral("album")};
}

// The summary vouches for the pictures: they reach the disk first.
void AlbumRun::finish(std::vector<std::monostate>, RunOutcome& outcome) {
    makeDurable({folder_.albumDir()}, outcome);
}

QString AlbumRun::runName() const {
    return QStringLiteral("相册下载");
}

AlbumRun::SummaryText AlbumRun::summaryText() const {
    // Pictures kept from earlier runs are counted apart; a run that kept none says what it did.
    const int kept = summary().kept;
    const std::vector<std::pair<QString, QString>> folder{
        {QStringLiteral("文件夹："), folder_.albumDir() + u'/'}};
    if (kept == 0) return {QStringLiteral(">相册下载%1：保存 %2 张，失败 %3 张。"), folder};
    return {QStringLiteral(">相册下载%1：保存 %2 张，已存在 ") + QString::number(kept) +
                QStringLiteral(" 张，失败 %3 张。"),
            folder};
}

}  // namespace korvelin
