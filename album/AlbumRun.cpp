#include "album/AlbumRun.h"

#include <QDir>

#include "album/PictureTask.h"
#include "page/ServiceAddress.h"
#include "util/Folder.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      picDir_(appDir_ + u'/' + userName_ + QStringLiteral("/pic/")) {}

Outcome AlbumRun::prepare() {
    for (const QString& folder : {appDir_ + u'/' + userName_, picDir_.chopped(1)}) {
        auto made = makeFolder(folder);
        if (!made) return Failure(QStringLiteral(">无法创建文件夹 %1").arg(made.error().reason()));
    }
    return Done{};
}

QString AlbumRun::pageAddress(int page) const {
    return service::albumPage(settings_.blogHost, userName_, page);
}

Fetched<QStringList> AlbumRun::pageLinks(PageAccess& pages, const QString& address) {
    return pages.GetPicURLS(address);
}

QString AlbumRun::walkFailureNotice() const {
    return QStringLiteral(">相册页下载失败");
}

TaskOutcome<std::monostate> AlbumRun::runTask(RunContext<std::monostate>& ctx, const QString& link,
                                              int sum) {
    return TDownPic(link, sum).Execute(ctx.pages, userName_, picDir_);
}

void AlbumRun::finish(std::vector<std::monostate>, RunOutcome&) {}

QString AlbumRun::summaryLine(const RunSummary& summary) const {
    return QStringLiteral(">相册下载%1：保存 %2 张，失败 %3 张。文件夹：%4")
        .arg(summary.complete ? QStringLiteral("完成") : QStringLiteral("未完成"))
        .arg(summary.saved)
        .arg(summary.failed)
        .arg(QDir::toNativeSeparators(picDir_));
}

}  // namespace korvelin
