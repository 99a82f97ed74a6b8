#include "backup/BackupRun.h"

#include <QDir>

#include "backup/IndexPage.h"
#include "backup/ResumeState.h"
#include "backup/TaskPool.h"
#include "page/HttpClient.h"
#include "page/PageAccess.h"

namespace korvelin {

BackupRun::BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink)
    : appDir_(std::move(appDir)),
      userName_(std::move(userName)),
      settings_(std::move(settings)),
      htmlDir_(appDir_ + u'/' + userName_ + QStringLiteral("/html")),
      indexPath_(appDir_ + u'/' + userName_ + u'/' + userName_ + QStringLiteral(".html")),
      sink_(sink) {}

BackupRun::~BackupRun() = default;

void BackupRun::prepare() {
    QDir(appDir_).mkdir(userName_);
    QDir(appDir_ + u'/' + userName_).mkdir(QStringLiteral("html"));
    auto stored = ResumeState(appDir_).read(userName_);
    if (stored) {
        lastURL_ = stored.value();
    } else {
        stateFailed_ = true;
        sink_.log(QStringLiteral(">无法读取断点文件 %1，本次将完整备份，断点不会更新。")
                      .arg(stored.error().reason));
    }
}

QString BackupRun::listBase() const {
    return settings_.blogHost + u'/' + userName_ + QStringLiteral("/blog/index/");
}

void BackupRun::cancel() {
    cancel_.cancel();
}

void BackupRun::BeiFen() {
    linkTable_.clear();
    tracker_.reset();
    listFailed_ = false;

    IndexPage index;
    auto opened = index.Open(indexPath_, userName_, IndexPage::startTimeText(clock_(), locale_));
    if (!opened) sink_.log(QStringLiteral(">无法写入索引页 %1").arg(opened.error().reason));

    HttpClient http({settings_.timeoutSeconds, settings_.timeoutSeconds});
    PageAccess pages(http, settings_);
    RunCancel::Attached cancellable(cancel_, pages);
    ArticleTaskEnv env{pages, htmlDir_, tracker_, linkTable_, sink_, cancel_.flag(), walking_};
    QString newest;
    {
        TaskPool pool(settings_.jobs);
        walk(env, pool, newest);
        tracker_.waitAll();
    }
    finish(opened.ok(), index, newest);
}

void BackupRun::walk(ArticleTaskEnv& env, TaskPool& pool, QString& newest) {
    walking_ = true;
    const QString base = listBase();
    QString prev;
    for (int i = 0; !cancel_.cancelled(); ++i) {
        const QString url = base + QString::number(i);
        auto list = env.pages.GetURLS(url);
        if (!list) {
            if (list.error().kind != FetchError::Kind::Cancelled) {
                listFailed_ = true;
                sink_.log(
                    QStringLiteral(">列表页下载失败 %1 (%2)").arg(url, list.error().reason()));
            }
            break;
        }
        const QStringList& links = list.value();
        if (links.isEmpty() || links.first() == prev) break;
        if (i == 0) newest = links.first();
        prev = links.first();
        bool metResumePoint = false;
        for (const QString& link : links) {
            if (link == lastURL_) {
                metResumePoint = true;
                break;
            }
            const int sum = tracker_.launched;
            pool.post([link, sum, &env] { TDownContent(link, sum, env).BeiFen(); });
            tracker_.launch();
        }
        const auto counts = tracker_.counts();
        sink_.progress(
            {tracker_.launched, counts.finished, counts.failed, true, env.pages.pausing()});
        if (metResumePoint) break;
    }
    walking_ = false;
}

void BackupRun::finish(bool indexOpen, IndexPage& index, const QString& newest) {
    bool indexWritten = false;
    if (indexOpen) {
        auto finished = index.Finish(linkTable_);
        indexWritten = finished.ok();
        if (!finished) sink_.log(QStringLiteral(">无法写入索引页 %1").arg(finished.error().reason));
    }

    const auto counts = tracker_.counts();
    summary_ = {};
    summary_.saved = int(linkTable_.size());
    summary_.failed = counts.failed;
    summary_.indexPath = QDir::toNativeSeparators(indexPath_);
    if (cancel_.cancelled()) {
        sink_.finished(summary_);
        return;
    }

    bool complete = !stateFailed_ && !listFailed_ && counts.failed == 0 && indexWritten;
    if (complete) {
        auto stored = ResumeState(appDir_).write(userName_, newest);
        if (!stored) {
            complete = false;
            sink_.log(QStringLiteral(">无法写入断点文件 %1").arg(stored.error().reason));
        }
    } else {
        sink_.log(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。"));
    }
    summary_.complete = complete;
    sink_.log(QStringLiteral(">备份%1：保存 %2 篇，失败 %3 篇。索引页：%4")
                  .arg(complete ? QStringLiteral("完成") : QStringLiteral("未完成"))
                  .arg(summary_.saved)
                  .arg(summary_.failed)
                  .arg(summary_.indexPath));
    sink_.finished(summary_);
}

}  // namespace korvelin
