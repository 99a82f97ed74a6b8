#include "backup/BackupRun.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "backup/ArticlePage.h"
#include "backup/ArticleTask.h"
#include "backup/ContentsPage.h"
#include "backup/ResumeState.h"
#include "page/ServiceAddress.h"

namespace korvelin {

BackupRun::BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
                     StartClock clock)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      htmlDir_(appDir_ + u'/' + userName_ + QStringLiteral("/html")),
      indexPath_(appDir_ + u'/' + userName_ + u'/' + userName_ + QStringLiteral(".html")),
      contentsPath_(appDir_ + u'/' + userName_ + u'/' + contentsFileName()),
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
            &PageAccess::GetURLS, QStringLiteral(">列表页下载失败"),
            QStringLiteral(">服务器持续拒绝请求（%1 秒内没有一次成功），本次备份停止。"),
            QStringLiteral(">服务上没有名为 ") + userName_ + QStringLiteral(" 的博客")};
}

PageTake BackupRun::onPage(const ListedPage& page) {
    for (const QString& link : page.repeated) shownAgain_.insert(link);
    PageTake take{{}, true};
    if (pointCheck_) {
        // A pinned article stands on every list page: one that is not shown again stands where
        // its date puts it, and what follows it is older.
        PointCheck check = std::move(*pointCheck_);
        pointCheck_.reset();
        if (!page.repeated.contains(check.point)) {
            if (check.page == 0) resumeMet_ = check.point;
            return {{}, false};
        }
        sink_.log(QStringLiteral(">断点文章 %1 是置顶文章，继续读取列表。").arg(check.point));
        if (check.page == 0)
            for (const QString& link : check.behind)
                firstPage_.push_back({link, savedNoLaterThanResume(link)});
        take.launch = std::move(check.launch);
    }
    for (qsizetype i = 0; i < page.fresh.size(); ++i) {
        const QString& link = page.fresh[i];
        if (!lastPath_.isEmpty() && service::pagePath(link) == lastPath_) {
            if (!unsavedBehind(page.fresh, i)) {
                if (page.number == 0) resumeMet_ = link;
                take.goOn = false;
                break;
            }
            // Articles no backup saved stand behind the resume point: it is pinned and they are
            // new, or the record lacks them. They wait for the next page to tell.
            PointCheck check{page.number, link, {}, {}};
            for (qsizetype j = i + 1; j < page.fresh.size(); ++j) {
                check.behind.append(page.fresh[j]);
                if (wanted(page.fresh[j])) check.launch.append(page.fresh[j]);
            }
            pointCheck_ = std::move(check);
            take.ahead = false;  // one page decides
            break;
        }
        if (page.number == 0) firstPage_.push_back({link, savedNoLaterThanResume(link)});
        if (wanted(link)) take.launch.append(link);
    }
    return take;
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

bool BackupRun::unsavedBehind(const QStringList& links, qsizetype at) const {
    return std::any_of(links.begin() + at + 1, links.end(), [this](const QString& link) {
        return recordUnread_ || !record_.contains(link);
    });
}

bool BackupRun::savedNoLaterThanResume(const QString& link) const {
    if (recordUnread_ || lastPath_.isEmpty()) return false;
    const std::optional<SavedRecord::Entry> point = record_.find(lastPath_);
    const std::optional<SavedRecord::Entry> saved = point ? record_.find(link) : std::nullopt;
    return point && saved && saved->at <= point->at;
}

QString BackupRun::newestStanding() const {
    // A pinned article stands first whatever its date: stored as the resume point it would end
    // every later walk before the articles posted under it. It shows on later list pages too,
    // and the record dates it no later than the resume point (an article posted after that
    // point was saved after it), so the first link of page 0 with neither mark is the newest.
    for (const FirstPageLink& first : firstPage_)
        if (!first.older && !shownAgain_.contains(first.link)) return first.link;
    if (!resumeMet_.isEmpty()) return resumeMet_;
    for (const FirstPageLink& first : firstPage_)
        if (!shownAgain_.contains(first.link)) return first.link;
    return firstPage_.empty() ? QString() : firstPage_.front().link;
}

TaskOutcome<PackedArticle> BackupRun::runTask(RunContext<PackedArticle>& ctx, const QString& link,
                                              int sum) {
    std::optional<Refetch> again;
    {
        std::lock_guard lock(refetchLock_);
        if (auto it = refetch_.constFind(link); it != refetch_.cend()) again = *it;
    }
    TaskOutcome<SavedArticle> done =
        again ? TDownContent(link, sum).Refetch(ctx.pages, htmlDir_, again->fileName,
                                                again->title, pictures_.get())
              : TDownContent(link, sum).BeiFen(ctx.pages, htmlDir_, pictures_.get());
    TaskOutcome<PackedArticle> packed{done.ok,        std::move(done.line), std::nullopt,
                                      done.cancelled, done.kept,            std::move(done.moreLines)};
    if (done.result) packed.result = articles_.pack(*done.result);
    return packed;
}

std::vector<blogLink> BackupRun::links() const {
    std::vector<blogLink> links;
    links.reserve(linkTable_.size());
    for (const PackedArticle& saved : linkTable_) links.push_back(articles_.unpack(saved).link);
    return links;
}

bool BackupRun::lacksPictures(const SavedRecord::Entry& saved, QString& title) const {
    QFile file(htmlDir_ + u'/' + saved.fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;  // gone: for verify --repair
    const QByteArray page = file.readAll();
    if (webPictures(QString::fromUtf8(page), saved.address).isEmpty()) return false;
    if (title.isEmpty()) title = titleOfPage(page);
    return true;
}

void BackupRun::begin(RunOutcome& outcome) {
    linkTable_.clear();
    articles_.clear();
    firstPage_.clear();
    shownAgain_.clear();
    resumeMet_.clear();
    pointCheck_.reset();
    refetch_.clear();
    pictures_.reset();
    if (settings_.articlePictures)
        pictures_ = std::make_unique<PictureStore>(htmlDir_ + u'/' + kPicturesFolder.toString());
    startedAt_ = clock_.now();
    auto opened =
        index_.Open(indexPath_, userName_, IndexPage::startTimeText(startedAt_, clock_.locale));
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
    linkTable_ = std::move(results);
    if (indexOpen_) {
        auto finished = index_.Finish(
            linkTable_.size(), [this](size_t i) { return articles_.unpack(linkTable_[i]).link; });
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
    const std::optional<Failure> unrecorded = recordSaved();
    if (stopped()) {  // the articles not reached are fetched next time
        if (unrecorded) outcome.update(*unrecorded);
        return;
    }
    if (!outcome.ok()) {
        sink_.log(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。"));
    } else if (auto stored = ResumeState(appDir_).write(userName_, newestStanding()); !stored) {
        outcome.update(stored.error());
        sink_.log(QStringLiteral(">无法写入断点文件 %1").arg(stored.error().reason()));
    }
    if (unrecorded) outcome.update(*unrecorded);
    // From the record as it stands now, other runs' lines included; without a readable record
    // the page written last stays.
    if (recordUnread_) return;
    if (auto written = writeContentsPage(appDir_ + u'/' + userName_, userName_, record_);
        !written) {
        outcome.update(written.error());
        sink_.log(QStringLiteral(">无法写入目录页 %1").arg(written.error().reason()));
    }
}

std::optional<Failure> BackupRun::recordSaved() {
    if (recordUnread_) return recordUnread_;
    for (const PackedArticle& packed : linkTable_) {
        const SavedArticle saved = articles_.unpack(packed);
        record_.add({startedAt_, saved.link.webURL, saved.fileName, saved.link.title});
    }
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
    return {QStringLiteral(">备份%1：保存 %2 篇，失败 %3 篇。索引页：%4"), indexPath_,
            QStringLiteral("，目录页：") + QDir::toNativeSeparators(contentsPath_)};
}

}  // namespace korvelin
