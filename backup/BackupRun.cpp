// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/BackupRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "archive/ArticleEntry.h"
#include "archive/ArticlePage.h"
#include "archive/Commit.h"
#include "archive/RecordFromIndex.h"
#include "archive/RecordFromJournal.h"
#include "backup/ArticleDownload.h"
#include "run/WalkSource.h"
#include "service/ServiceAddress.h"
#include "util/RegularFile.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

namespace korvelin {

BackupRun::BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
                     StartClock clock)
    : FolderRun(words::backupRun(), std::move(appDir), std::move(userName), std::move(settings),
                sink),
      clock_(std::move(clock)),
      record_(folder().savedRecord()) {
    keepOwnBlogsFolder();
}

namespace {

// Whether the folder holds a backup a resume point may belong to: the record or a page.
bool holdsBackup(const BackupFolder& folder) {
    if (QFileInfo::exists(folder.savedRecord())) return true;
    QDirIterator pages(folder.htmlDir(), {QStringLiteral("*.html")}, QDir::Files);
    return pages.hasNext();
}

}  // namespace

FolderUse BackupRun::useFolder() {
    record_ = SavedRecord(folder().savedRecord());
    heldBackup_ = holdsBackup(folder());
    return {{folder().userDir(), folder().htmlDir()},
            folder().backupLock(),
            {folder().userDir(), folder().htmlDir(), folder().picturesDir()}};
}

Outcome BackupRun::afterClaim() {
    if (auto stored = blogs().resumePoints().read(folder().userName()); stored) {
        resumePoint_ = stored->lastURL;
        // Without the user's section (config.ini deleted, or a first backup) every article is
        // fetched again: identical pages are kept, changed ones take a new name.
        everyArticle_ = !stored->section;
        if (!resumePoint_.isEmpty() && !heldBackup_) {
            // A point stored for a backup that is gone (the folder deleted, or never filled)
            // would skip every article it no longer has.
            sink().log(words::resumePointWithoutBackup(QDir::toNativeSeparators(folder().userDir()),
                                                       resumePoint_));
            resumePoint_.clear();
        }
    } else {
        const Failure why = stored.error();
        // A full backup still works (existing pages are kept); only the resume point stays.
        prepared().update(why);
        sink().log(words::cannotReadResumePoint(why.reason()));
    }
    // An empty file (a crash as it was first written) holds nothing to keep either.
    const bool recordThere = QFileInfo(folder().savedRecord()).size() > 0;
    if (auto loaded = record_.load(); !loaded) {
        // The resume point alone still finds the new articles, as before the record existed.
        recordUnread_ = loaded.error();
        sink().log(words::cannotReadRecord(loaded.error().reason()));
    } else if (!recordThere && addFromIndexPage(folder(), record_) > 0) {
        // A deleted record comes back from the index page, so that what it listed is neither
        // fetched again nor lost from the contents page.
        if (auto saved = record_.save(); saved)
            sink().log(words::recordRebuilt(QDir::toNativeSeparators(folder().savedRecord())));
    }
    if (!recordUnread_) readJournal();
    if (everyArticle_ && !recordUnread_ && !record_.empty())
        sink().log(words::noResumePoint(userName()));
    return Done{};
}

void BackupRun::readJournal() {
    // Pages a cut run wrote before its record could list them: the task that meets such an
    // article takes its page as it stands, with no request, and numbers go on as that run gave
    // them, so that pages it wrote but could not note (a power cut) are found whole as well.
    journaled_.clear();
    for (ArticleEntry& page : pagesFromJournal(folder(), record_)) {
        const QString key = page.key;
        journaled_.insert(key, std::move(page));
    }
    if (!journaled_.isEmpty())
        sink().log(words::cutRunPagesFound(int(journaled_.size()),
                                           QDir::toNativeSeparators(folder().savedRecord())));
}

std::unique_ptr<LinkSource> BackupRun::makeSource() {
    return std::make_unique<WalkSource>(
        ListPages{
            [this](int page) { return service::listPage(settings().blogHost, userName(), page); },
            &PageAccess::articleLinks, words::blogListFailed(), words::noSuchBlog(userName())},
        settings(), driver().stopToken(), sink(), driver().threads(),
        [this](const ListedPage& page) { return onPage(page); }, [this] { return afterWalk(); });
}

PageTake BackupRun::onPage(const ListedPage& page) {
    if (page.number == 0) listAnswered_ = true;
    PageTake take = resume_->onPage(
        page, [this](const QString& link) { return wanted(link); },
        [this](const QString& point) { return pageToFetchAgain(point); });
    if (pictures_)
        for (const QString& link : take.launch) launchedPaths_.insert(ArticleEntry::keyOf(link));
    return take;
}

QStringList BackupRun::afterWalk() {
    // Saved articles the walk did not reach whose pages are gone are fetched again into their
    // files. Pictures are asked for after the pages were saved: the pages the walk did not
    // reach, such as those before the resume point, still show them from the web.
    QStringList more;
    if (recordUnread_) return more;
    // The walk has ended: only the tasks read what is noted here, each under the lock, which is
    // not held while the pages are looked at.
    for (size_t i = 0; i < record_.size() && !driver().stopped(); ++i) {
        const std::optional<QString> page = folder().articlePage(record_.fileName(i));
        const bool gone = page && !isNonEmptyFile(*page);
        if (!gone && !pictures_) continue;
        const QString path = ArticleEntry::keyOf(record_.entry(i).address);
        if (path.isEmpty() || refetchKeys_.contains(path) || launchedPaths_.contains(path))
            continue;
        const std::optional<ArticleEntry> saved = record_.find(path);
        if (!saved) continue;
        // The service as the settings name it, as for a repair.
        const QString link = settings().blogHost + path;
        if (gone) {
            std::lock_guard lock(refetchLock_);
            refetchKeys_.insert(path);
            pageRefetches_.insert(link, *saved);
            more.append(link);
            continue;
        }
        launchedPaths_.insert(path);
        if (!showsWebPictures(*saved)) continue;
        std::lock_guard lock(refetchLock_);
        pictureHeals_.insert(link, saved->fileName);
        more.append(link);
    }
    return more;
}

bool BackupRun::pageToFetchAgain(const QString& link) {
    if (recordUnread_) return false;
    const std::optional<ArticleEntry> saved = record_.find(link);
    if (!saved) return false;
    // A name that would leave html/ is never written: verify names it.
    const std::optional<QString> path = folder().articlePage(saved->fileName);
    if (!path || isCompleteArticlePage(*path)) return false;
    std::lock_guard lock(refetchLock_);
    pageRefetches_.insert(link, *saved);
    refetchKeys_.insert(ArticleEntry::keyOf(link));
    return true;
}

bool BackupRun::wanted(const QString& link) {
    if (recordUnread_) return true;
    if (pageToFetchAgain(link)) return true;
    if (everyArticle_ || !record_.contains(link)) return true;
    // Already saved by an earlier run: nothing is fetched unless a picture of its page is still
    // missing.
    if (!pictures_) return false;
    const std::optional<ArticleEntry> saved = record_.find(link);
    if (!saved || !showsWebPictures(*saved)) return false;
    std::lock_guard lock(refetchLock_);
    pictureHeals_.insert(link, saved->fileName);
    return true;
}

TaskResult<> BackupRun::run(PageAccess& pages, const Launch& launch) {
    const QString& link = launch.link;
    std::optional<QString> healFile;
    std::optional<ArticleEntry> gonePage;
    std::optional<ArticleEntry> journaled;
    {
        std::lock_guard lock(refetchLock_);
        if (auto it = pictureHeals_.constFind(link); it != pictureHeals_.cend()) healFile = *it;
        if (auto it = pageRefetches_.constFind(link); it != pageRefetches_.cend()) gonePage = *it;
        if (!journaled_.isEmpty())
            if (auto it = journaled_.find(ArticleEntry::keyOf(link)); it != journaled_.end()) {
                journaled = std::move(*it);
                journaled_.erase(it);
            }
    }
    if (journaled && journaledPageThere(folder(), *journaled)) {
        // Saved by a run cut before its record: the page stands as it wrote it.
        ArticleEntry entry = std::move(*journaled);
        entry.launchNumber = launch.number + 1;
        const QString line = entry.title;
        return withoutResult(
            TaskResult<SavedArticle>::saved(line, SavedArticle{std::move(entry), false}),
            [this](const SavedArticle& saved) { results_.add(articles_.pack(saved)); });
    }
    if (gonePage) {
        // Into the file the record gives it, under the title it was saved with.
        return withoutResult(
            refetchArticle(pages, folder(), link, launch.number, gonePage->fileName,
                           gonePage->title, pictures_.get()),
            [this](const SavedArticle& saved) { results_.add(articles_.pack(saved)); });
    }
    const NameOwner ownerOf = [this](const QString& fileName) -> std::optional<QString> {
        if (recordUnread_) return std::nullopt;
        return record_.addressOfFile(fileName);
    };
    // The page is noted before it is written, so that a run cut before its record (a full
    // disk) leaves no page the next run does not know.
    const PageNote note = [this](const ArticleEntry& entry, QByteArrayView page) {
        ArticleEntry noted = entry;
        noted.savedAt = savedAt_;
        return journal_.note(noted, page);
    };
    TaskResult<SavedArticle> done =
        healFile && pictures_
            ? keepPagePictures(pages, folder(), link, launch.number, *healFile, *pictures_)
            : saveArticle(pages, folder(), link, launch.number, ownerOf, pictures_.get(), note);
    if (healFile && pictures_ && done.succeeded()) ++picturesAdded_;
    return withoutResult(std::move(done), [this](const SavedArticle& saved) {
        results_.add(articles_.pack(saved));
    });
}

bool BackupRun::showsWebPictures(const ArticleEntry& saved) const {
    const std::optional<QString> path = folder().articlePage(saved.fileName);
    if (!path) return false;
    auto read = readRegularFile(*path);
    if (!read) return false;  // gone: for verify --repair
    return !webPictures(QString::fromUtf8(read.value()), saved.address).isEmpty();
}

void BackupRun::begin(RunVerdict& outcome) {
    listAnswered_ = false;
    savedThisRun_.clear();
    articles_.clear();
    results_.clear();
    resume_.emplace(resumePoint_, recordUnread_ ? nullptr : &record_,
                    [this](const QString& line) { sink().log(line); });
    pictureHeals_.clear();
    pageRefetches_.clear();
    refetchKeys_.clear();
    journal_.start(folder().pageJournal());
    launchedPaths_.clear();
    picturesAdded_ = 0;
    pictures_.reset();
    if (settings().articlePictures)
        pictures_ = std::make_unique<PictureStore>(folder().picturesDir(), &driver().sideBySide(),
                                                   settings().maxArticles);
    startedAt_ = clock_.now();
    savedAt_ = ArticleEntry::savedAtOf(startedAt_);
    auto opened = index_.open(folder().indexPage(), userName(),
                              IndexPage::startTimeText(startedAt_, clock_.locale));
    indexOpen_ = opened.ok();
    if (!opened) {
        outcome.update(opened.error());
        sink().log(words::cannotWriteIndexPage(opened.error().reason()));
    }
}

// Named after the start the index document shows.
std::optional<WarcTarget> BackupRun::warcTarget() const {
    return WarcTarget{folder().warcFile(startedAt_), QStringLiteral("backup")};
}

void BackupRun::finish(RunWarc& archive, RunVerdict& outcome) {
    std::vector<PackedArticle> results = results_.take();
    // No blog of that name, or no service reached: nothing is written for it.
    if (driver().nothingToKeep()) return;
    std::sort(results.begin(), results.end(),
              [](const PackedArticle& a, const PackedArticle& b) { return a.id < b.id; });
    // An article fetched again stands in the index document of the backup that first saved it.
    std::erase_if(results, [](const PackedArticle& saved) { return saved.refetched; });
    savedThisRun_ = std::move(results);
    if (savedListener_)
        for (const PackedArticle& saved : savedThisRun_)
            savedListener_(articles_.unpack(saved).entry);
    if (indexOpen_) {
        auto finished = index_.append(savedThisRun_.size(), [this](size_t i) {
            return articles_.unpack(savedThisRun_[i]).entry;
        });
        if (!finished) {
            outcome.update(finished.error());
            sink().log(words::cannotWriteIndexPage(finished.error().reason()));
        }
    }
    // The articles saved as the record will list them, in the package before the resume point
    // can move.
    archive.package({savedThisRun_.size(),
                     [this](size_t i) {
                         const ArticleEntry saved = articles_.unpack(savedThisRun_[i]).entry;
                         return warc::WaczPage{saved.address, saved.title, startedAt_};
                     }},
                    outcome);
    CommitSteps steps;
    steps.record = recordUnread_ ? nullptr : &record_;
    steps.addToRecord = [this, savedAt = savedAt_](SavedRecord& record) {
        record.reserveForAdding(savedThisRun_.size(), articles_.textBytes());
        articles_.drain(savedThisRun_, [&](SavedArticle saved) {
            saved.entry.savedAt = savedAt;
            record.add(saved.entry);
        });
        savedThisRun_.clear();  // their texts are gone
        // What a cut run wrote that this one did not meet goes in as that run saved it.
        for (const ArticleEntry& page : std::as_const(journaled_))
            if (journaledPageThere(folder(), page)) record.add(page);
        journaled_.clear();
    };
    steps.stopped = driver().stopped();
    steps.runComplete = outcome.ok();
    steps.book = &blogs().resumePoints();
    steps.syncs = &driver().syncs();
    steps.resumePoint = resume_->newest();
    steps.sectionMissing = everyArticle_ && listAnswered_;
    const CommitResult done =
        commitRun(folder(), steps, [&](const QString& line, const std::optional<Failure>& failure) {
            if (failure) outcome.update(*failure);
            sink().log(line);
        });
    // The record lists every page the journal names now.
    if (done.recorded) journal_.remove();
    if (recordUnread_) outcome.update(*recordUnread_);
}

ClosingText BackupRun::closingText() const {
    return {words::backupClosing(picturesAdded_.load()),
            {{words::indexPageLabel(), folder().indexPage()},
             {words::contentsPageLabel(), folder().contentsPage()}}};
}

}  // namespace korvelin
