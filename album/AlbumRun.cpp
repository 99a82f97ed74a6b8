#include "album/AlbumRun.h"

#include <QDir>

#include "album/PictureTask.h"
#include "backup/TaskPool.h"
#include "page/HttpClient.h"
#include "page/PageAccess.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink)
    : appDir_(std::move(appDir)),
      userName_(std::move(userName)),
      settings_(std::move(settings)),
      picDir_(appDir_ + u'/' + userName_ + QStringLiteral("/pic/")),
      sink_(sink) {}

void AlbumRun::prepare() {
    QDir(appDir_).mkdir(userName_);
    QDir(appDir_ + u'/' + userName_).mkdir(QStringLiteral("pic"));
}

void AlbumRun::cancel() {
    cancel_.cancel();
}

void AlbumRun::DownPics() {
    tracker_.reset();
    HttpClient http({settings_.timeoutSeconds, settings_.timeoutSeconds});
    PageAccess pages(http, settings_);
    RunCancel::Attached cancellable(cancel_, pages);
    PictureTaskEnv env{pages, userName_, picDir_, tracker_, sink_, cancel_.flag(), walking_};
    bool pageFailed = false;
    {
        TaskPool pool(settings_.jobs);
        walking_ = true;
        const QString base = settings_.blogHost + u'/' + userName_ + QStringLiteral("/album/") +
                             QLatin1String(kDefaultAlbumSegment) + QStringLiteral("/index/");
        QString prev;
        for (int i = 0; !cancel_.cancelled(); ++i) {
            const QString url = base + QString::number(i);
            auto list = pages.GetPicURLS(url);
            if (!list) {
                if (list.error().kind != FetchError::Kind::Cancelled) {
                    pageFailed = true;
                    sink_.log(
                        QStringLiteral(">相册页下载失败 %1 (%2)").arg(url, list.error().reason()));
                }
                break;
            }
            const QStringList& links = list.value();
            if (links.isEmpty() || links.first() == prev) break;
            for (const QString& link : links) {
                const int sum = tracker_.launched;
                pool.post([link, sum, &env] { TDownPic(link, sum, env).Execute(); });
                tracker_.launch();
            }
            prev = links.first();
            const auto counts = tracker_.counts();
            sink_.progress(
                {tracker_.launched, counts.finished, counts.failed, true, pages.pausing()});
        }
        walking_ = false;
        tracker_.waitAll();
    }

    const auto counts = tracker_.counts();
    summary_ = {};
    summary_.saved = counts.finished - counts.failed;
    summary_.failed = counts.failed;
    summary_.complete = !cancel_.cancelled() && !pageFailed && counts.failed == 0;
    if (!cancel_.cancelled())
        sink_.log(QStringLiteral(">相册下载%1：保存 %2 张，失败 %3 张。文件夹：%4")
                      .arg(summary_.complete ? QStringLiteral("完成") : QStringLiteral("未完成"))
                      .arg(summary_.saved)
                      .arg(summary_.failed)
                      .arg(QDir::toNativeSeparators(picDir_)));
    sink_.finished(summary_);
}

}  // namespace korvelin
