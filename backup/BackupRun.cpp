#include "backup/BackupRun.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "archive/ArticlePage.h"
#include "archive/Commit.h"
#include "archive/ResumeState.h"
#include "backup/ArticleDownload.h"
#include "page/ServiceAddress.h"
#include "util/RegularFile.h"

namespace korvelin {

BackupRun::BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
                     StartClock clock)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      folder_(appDir_, userName_),
      clock_(std::move(clock)),
      record_(folder_.savedRecord()) {}

Outcome BackupRun::prepare() {
    if (auto ready = prepareFolders({folder_.userDir(), folder_.htmlDir()}, folder_.backupLock());
        !ready)
        return ready;
    auto stored = ResumeState(folder_).read();
    if (stored) {
        resumePoint_ = stored.value();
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
            &PageAccess::articleLinks, QStringLiteral(">列表页下载失败"),
            QStringLiteral(">服务器持续拒绝请求（%1 秒内没有一次成功），本次备份停止。"),
            QStringLiteral(">服务上没有名为 ") + userName_ + QStringLiteral(" 的博客")};
}

PageTake BackupRun::onPage(const ListedPage& page) {
    return resume_->onPage(page, [this](const QString& link) { return wanted(link); });
}

bool BackupRun::wanted(const QString& link) {
    if (recordUnread_ || !record_.contains(link)) return true;
    // Already saved by an earlier run: nothing is fetched unless a picture of its page is still
    // missing.
    if (!pictures_) return false;
    const std::optional<SavedRecord::Entry> saved = record_.find(link);
    QString title = saved ? saved->title : QString();
    if (!saved || !lacksPictures(*saved, title)) return false;
    std::lock_guard lock(refetchLock_);
    refetch_.insert(link, {saved->fileName, title});
    return true;
}

TaskOutcome<PackedArticle> BackupRun::runTask(RunContext<PackedArticle>& ctx, const QString& link,
                                              int launchIndex) {
    std::optional<Refetch> again;
    {
        std::lock_guard lock(refetchLock_);
        if (auto it = refetch_.constFind(link); it != refetch_.cend()) again = *it;
    }
    TaskOutcome<SavedArticle> done =
        again ? refetchArticle(ctx.pages, folder_, link, launchIndex, again->fileName, again->title,
                               pictures_.get())
              : saveArticle(ctx.pages, folder_, link, launchIndex, pictures_.get());
    TaskOutcome<PackedArticle> packed{done.ok,      std::move(done.line),
                                      std::nullopt, done.cancelled,
                                      done.kept,    std::move(done.moreLines)};
    if (done.result) packed.result = articles_.pack(*done.result);
    return packed;
}

std::vector<IndexRow> BackupRun::links() const {
    std::vector<IndexRow> links;
    links.reserve(savedThisRun_.size());
    for (const PackedArticle& saved : savedThisRun_) links.push_back(articles_.unpack(saved).link);
    return links;
}

bool BackupRun::lacksPictures(const SavedRecord::Entry& saved, QString& title) const {
    const std::optional<QString> path = folder_.articlePage(saved.fileName);
    if (!path) return false;
    auto read = readRegularFile(*path);
    if (!read) return false;  // gone: for verify --repair
    const QByteArray page = std::move(read).value();
    if (webPictures(QString::fromUtf8(page), saved.address).isEmpty()) return false;
    if (title.isEmpty()) title = titleOfPage(page);
    return true;
}

void BackupRun::begin(RunOutcome& outcome) {
    savedThisRun_.clear();
    articles_.clear();
    resume_.emplace(resumePoint_, recordUnread_ ? nullptr : &record_,
                    [this](const QString& line) { sink_.log(line); });
    refetch_.clear();
    pictures_.reset();
    if (settings_.articlePictures)
        pictures_ = std::make_unique<PictureStore>(folder_.picturesDir());
    startedAt_ = clock_.now();
    auto opened = index_.open(folder_.indexPage(), userName_,
                              IndexPage::startTimeText(startedAt_, clock_.locale));
    indexOpen_ = opened.ok();
    if (!opened) {
        outcome.update(opened.error());
        sink_.log(QStringLiteral(">无法写入索引页 %1").arg(opened.error().reason()));
    }
}

void BackupRun::finish(std::vector<PackedArticle> results, RunOutcome& outcome) {
    if (listMissing()) return;  // no blog of that name: nothing is written for it
    std::sort(results.begin(), results.end(),
              [](const PackedArticle& a, const PackedArticle& b) { return a.id < b.id; });
    // An article fetched again stands in the index document of the backup that first saved it.
    std::erase_if(results, [](const PackedArticle& saved) { return saved.refetched; });
    savedThisRun_ = std::move(results);
    if (indexOpen_) {
        auto finished = index_.append(savedThisRun_.size(), [this](size_t i) {
            return articles_.unpack(savedThisRun_[i]).link;
        });
        if (!finished) {
            outcome.update(finished.error());
            sink_.log(QStringLiteral(">无法写入索引页 %1").arg(finished.error().reason()));
        }
    }
    CommitSteps steps;
    steps.record = recordUnread_ ? nullptr : &record_;
    steps.addToRecord = [this](SavedRecord& record) {
        for (const PackedArticle& packed : savedThisRun_) {
            const SavedArticle saved = articles_.unpack(packed);
            record.add({startedAt_, saved.link.webURL, saved.fileName, saved.link.title});
        }
    };
    steps.stopped = stopped();
    steps.runComplete = outcome.ok();
    steps.resumePoint = resume_->newest();
    commitRun(folder_, steps, [&](const QString& line, const std::optional<Failure>& failure) {
        if (failure) outcome.update(*failure);
        sink_.log(line);
    });
    if (recordUnread_) outcome.update(*recordUnread_);
}

QString BackupRun::runName() const {
    return QStringLiteral("备份");
}

BackupRun::SummaryText BackupRun::summaryText() const {
    return {QStringLiteral(">备份%1：保存 %2 篇，失败 %3 篇。索引页：%4"), folder_.indexPage(),
            QStringLiteral("，目录页：") + QDir::toNativeSeparators(folder_.contentsPage())};
}

}  // namespace korvelin
