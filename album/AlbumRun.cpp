#include "album/AlbumRun.h"

#include "album/PictureTask.h"
#include "page/ServiceAddress.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      picDir_(appDir_ + u'/' + userName_ + QStringLiteral("/pic/")) {}

Outcome AlbumRun::prepare() {
    return makeFolders({appDir_ + u'/' + userName_, picDir_.chopped(1)});
}

AlbumRun::ListPages AlbumRun::listPages() const {
    return {[this](int page) { return service::albumPage(settings_.blogHost, userName_, page); },
            &PageAccess::GetPicURLS, QStringLiteral(">相册页下载失败"),
            QStringLiteral(">服务器持续拒绝请求（%1 秒内没有一次成功），本次相册下载停止。")};
}

TaskOutcome<std::monostate> AlbumRun::runTask(RunContext<std::monostate>& ctx, const QString& link,
                                              int sum) {
    return TDownPic(link, sum).Execute(ctx.pages, userName_, picDir_);
}

void AlbumRun::finish(std::vector<std::monostate>, RunOutcome&) {}

AlbumRun::SummaryText AlbumRun::summaryText() const {
    return {QStringLiteral(">相册下载%1：保存 %2 张，失败 %3 张。文件夹：%4"), picDir_};
}

}  // namespace korvelin
