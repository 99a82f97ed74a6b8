#include "backup/BackupRun.h"

#include <algorithm>

#include "backup/ArticleTask.h"
#include "backup/ResumeState.h"
#include "page/ServiceAddress.h"

namespace korvelin {

BackupRun::BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
                     StartClock clock)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      htmlDir_(appDir_ + u'/' + userName_ + QStringLiteral("/html")),
      indexPath_(appDir_ + u'/' + userName_ + u'/' + userName_ + QStringLiteral(".html")),
      clock_(std::move(clock)),
      record_(appDir_ + u'/' + userName_ + u'/' + SavedRecord::fileName()) {}

Outcome BackupRun::prepare() {
    if (auto ready = prepareFolders({userDir(), htmlDir_}, QStringLiteral(".korvelin-backup.lock"));
        !ready)
        return ready;
    auto stored = ResumeState(appDir_).read(userName_);
    if (stored) {
        lastURL_ = stored.value();
        lastPath_ = lastURL_.isEmpty() ? QString() : service::pagePath(lastURL_);
    } else {
        // A full backup still works (existing pages are kept); only the resume point stays.
        prepared_.update(stored.error());
        sink_.log(QStringLiteral(">无法读取断点文件 %1，本次将完整备份，断点不会更新。")
                      .arg(stored.error().reason()));
    }
    if (auto loaded = record_.load(); !loaded) {
        // The resume point alone still finds the new articles, as before the record existed.
        recordUnread_ = loaded.error();
        sink_.log(
            QStringLiteral(">无法读取已保存文章记录 %1，本次不跳过已保存的文章，记录不会更新。")
                .arg(loaded.error().reason()));
    }
    return Done{};
}

BackupRun::ListPages BackupRun::listPages() const {
    return {[this](int page) { return service::listPage(settings_.blogHost, userName_, page); },
            &PageAccess::GetURLS, QStringLiteral(">列表页下载失败")};
}

BackupRun::PageTake BackupRun::onPage(int page, const QStringList& links) {
    if (page == 0) newest_ = links.first();
    PageTake take{{}, true};
    for (const QString& link : links) {
        if (!lastPath_.isEmpty() && service::pagePath(link) == lastPath_) {
            take.goOn = false;
            break;
        }
        // Already saved by an earlier run: the walk goes on, but nothing is fetched.
        if (!recordUnread_ && record_.contains(link)) continue;
        take.launch.append(link);
    }
    return take;
}

TaskOutcome<SavedArticle> BackupRun::runTask(RunContext<SavedArticle>& ctx, const QString& link,
                                             int sum) {
    return TDownContent(link, sum).BeiFen(ctx.pages, htmlDir_);
}

void BackupRun::begin(RunOutcome& outcome) {
    linkTable_.clear();
    newest_.clear();
    startedAt_ = clock_.now();
    auto opened =
        index_.Open(indexPath_, userName_, IndexPage::startTimeText(startedAt_, clock_.locale));
    indexOpen_ = opened.ok();
    if (!opened) {
        outcome.update(opened.error());
        sink_.log(QStringLiteral(">无法写入索引页 %1").arg(opened.error().reason()));
    }
}

void BackupRun::finish(std::vector<SavedArticle> results, RunOutcome& outcome) {
    std::sort(results.begin(), results.end(),
              [](const SavedArticle& a, const SavedArticle& b) { return a.link.id < b.link.id; });
    linkTable_.clear();
    for (const SavedArticle& saved : results) linkTable_.push_back(saved.link);
    if (indexOpen_) {
        auto finished = index_.Finish(linkTable_);
        if (!finished) {
            outcome.update(finished.error());
            sink_.log(QStringLiteral(">无法写入索引页 %1").arg(finished.error().reason()));
        }
    }
    // The pages and the index page reach the disk before the record or the resume point vouch
    // for them.
    makeDurable({userDir(), htmlDir_}, outcome);
    // Recorded even when something failed or a stop came: the next run then fetches only what
    // is missing. The record does not decide the resume point, which moves as it did without one.
    const std::optional<Failure> unrecorded = recordSaved(results);
    if (stopped()) {  // the articles not reached are fetched next time
        if (unrecorded) outcome.update(*unrecorded);
        return;
    }
    if (!outcome.ok()) {
        sink_.log(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。"));
    } else if (auto stored = ResumeState(appDir_).write(userName_, newest_); !stored) {
        outcome.update(stored.error());
        sink_.log(QStringLiteral(">无法写入断点文件 %1").arg(stored.error().reason()));
    }
    if (unrecorded) outcome.update(*unrecorded);
}

std::optional<Failure> BackupRun::recordSaved(const std::vector<SavedArticle>& results) {
    if (recordUnread_) return recordUnread_;
    std::vector<SavedRecord::Entry> entries;
    entries.reserve(results.size());
    for (const SavedArticle& saved : results)
        entries.push_back({startedAt_, saved.link.webURL, saved.fileName});
    record_.add(entries);
    if (auto written = record_.save(); !written) {
        sink_.log(QStringLiteral(">无法写入已保存文章记录 %1").arg(written.error().reason()));
        return written.error();
    }
    return std::nullopt;
}

QString BackupRun::runName() const {
    return QStringLiteral("备份");
}

BackupRun::SummaryText BackupRun::summaryText() const {
    return {QStringLiteral(">备份%1：保存 %2 篇，失败 %3 篇。索引页：%4"), indexPath_};
}

}  // namespace korvelin
