// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumRun.h"

#include <QDateTime>

#include "album/PictureDownload.h"
#include "run/WalkSource.h"
#include "service/ServiceAddress.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink, bool refresh)
    : appDir_(std::move(appDir)),
      userName_(std::move(userName)),
      settings_(std::move(settings)),
      driver_(QStringLiteral("相册下载"), userName_, settings_, sink),
      folder_(appDir_, userName_),
      refresh_(refresh) {}

Outcome AlbumRun::prepare() {
    auto claim = BackupFolder::claim(appDir_, userName_);
    if (!claim) return claim.error();
    folder_ = claim->folder;
    // A backup of the same user may be writing in the user's folder: only pic/ is the album's.
    return driver_.folders().prepare({folder_.userDir(), folder_.albumDir()}, folder_.albumLock(),
                                     {folder_.albumDir()});
}

void AlbumRun::execute() {
    WalkSource source(
        {[this](int page) { return service::albumPage(settings_.blogHost, userName_, page); },
         &PageAccess::pictureLinks, QStringLiteral(">相册页下载失败"),
         QStringLiteral(">服务上没有 ") + userName_ + QStringLiteral(" 的默认相册")},
        settings_, driver_.stopToken(), driver_.sink());
    driver_.execute(source, *this, *this, {});
}

TaskReport AlbumRun::run(PageAccess& pages, const Launch& launch) {
    return downloadPicture(pages, folder_, launch.link, launch.number, refresh_);
}

std::optional<WarcTarget> AlbumRun::warcTarget() const {
    return WarcTarget{folder_.warcFile(QDateTime::currentDateTimeUtc()), QStringLiteral("album")};
}

// The summary vouches for the pictures: they reach the disk first.
void AlbumRun::finish(RunArchive&, RunOutcome& outcome) {
    driver_.makeDurable({folder_.albumDir()}, outcome);
}

ClosingText AlbumRun::closingText() const {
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
