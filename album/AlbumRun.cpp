#include "album/AlbumRun.h"

#include "album/PictureTask.h"
#include "page/ServiceAddress.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink, bool refresh)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      picDir_(appDir_ + u'/' + userName_ + QStringLiteral("/pic/")),
      refresh_(refresh) {}

Outcome AlbumRun::prepare() {
    return prepareFolders({appDir_ + u'/' + userName_, picDir_.chopped(1)},
                          QStringLiteral(".korvelin-album.lock"));
}

AlbumRun::ListPages AlbumRun::listPages() const {
    return {[this](int page) { return service::albumPage(settings_.blogHost, userName_, page); },
            &PageAccess::GetPicURLS, QStringLiteral(">相册页下载失败"),
            QStringLiteral(">服务器持续拒绝请求（%1 秒内没有一次成功），本次相册下载停止。")};
}

TaskOutcome<std::monostate> AlbumRun::runTask(RunContext<std::monostate>& ctx, const QString& link,
                                              int sum) {
    return TDownPic(link, sum).Execute(ctx.pages, userName_, picDir_, refresh_);
}

// The summary vouches for the pictures: they reach the disk first.
void AlbumRun::finish(std::vector<std::monostate>, RunOutcome& outcome) {
    makeDurable({picDir_.chopped(1)}, outcome);
}

QString AlbumRun::runName() const {
    return QStringLiteral("相册下载");
}

AlbumRun::SummaryText AlbumRun::summaryText() const {
    // Pictures kept from earlier runs are counted apart; a run that kept none says what it did.
    const int kept = summary().kept;
    if (kept == 0)
        return {QStringLiteral(">相册下载%1：保存 %2 张，失败 %3 张。文件夹：%4"), picDir_};
    return {QStringLiteral(">相册下载%1：保存 %2 张，已存在 ") + QString::number(kept) +
                QStringLiteral(" 张，失败 %3 张。文件夹：%4"),
            picDir_};
}

}  // namespace korvelin
