// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/RepairRun.h"

#include <QFileInfo>
#include <map>

#include "archive/Commit.h"
#include "archive/RecordFromIndex.h"
#include "run/FixedSource.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

namespace korvelin {

// Turns the check's findings into the run's work: pages_ for the damaged articles, flags for the
// record and the contents page. hasWork() reads only pages_ and rewriteContents_, so a new kind of
// damage has to set one of them or it is not repaired.
RepairRun::RepairRun(QString appDir, QString userName, Settings settings,
                     const std::vector<Damage>& found, RunSink& sink)
    : FolderRun(words::repairRun(), std::move(appDir), std::move(userName), std::move(settings),
                sink),
      record_(folder().savedRecord()) {
    keepPictures_ = this->settings().articlePictures;
    // The map also sorts by file name, which fixes the order of pages_ and so the launch numbers.
    std::map<QString, DamagedPage> byFile;  // each page once
    for (const Damage& damage : found) {
        rewriteContents_ = rewriteContents_ || damage.kind == Damage::Kind::ContentsMissing ||
                           damage.kind == Damage::Kind::ContentsLinkBroken;
        keepPictures_ = keepPictures_ || damage.kind == Damage::Kind::PictureMissing ||
                        damage.kind == Damage::Kind::PictureNotKept;
        // There is no page to fetch here: finish() fills the record from the index page, and the
        // contents page is then written from that record.
        if (damage.kind == Damage::Kind::RecordMissing) {
            recordFromIndex_ = rewriteContents_ = true;
            continue;
        }
        if (damage.kind == Damage::Kind::PageUnrecorded) {
            // Taken in when the index page lists it after all; a page holds no address of its
            // own, so one only the page knows of stays out of the record.
            recordFromIndex_ = rewriteContents_ = true;
            unrecorded_.push_back(damage.article.fileName);
            continue;
        }
        const ArticleEntry& article = damage.article;
        if (article.address.isEmpty() || !BackupFolder::isPlainFileName(article.fileName)) continue;
        const bool refetch = damage.kind != Damage::Kind::PictureMissing &&
                             damage.kind != Damage::Kind::PictureNotKept;
        // The first finding for a file sets its entry; later ones can only fill in an empty title
        // or raise refetch. A missing picture and then a cut page give false || true, so one task
        // fetches the page and its pictures together.
        auto [at, added] = byFile.try_emplace(article.fileName, DamagedPage{article, refetch});
        if (!added && at->second.article.title.isEmpty()) at->second.article.title = article.title;
        at->second.refetch = at->second.refetch || refetch;
    }
    for (auto& [file, page] : byFile) pages_.push_back(std::move(page));
}

FolderUse RepairRun::useFolder() {
    record_ = SavedRecord(folder().savedRecord());
    // The third way to turn pictures on, after the setting and a picture finding; begin() makes
    // the store from the result.
    keepPictures_ = keepPictures_ || QFileInfo(folder().picturesDir()).isDir();
    return {{folder().userDir(), folder().htmlDir()},
            folder().backupLock(),
            {folder().userDir(), folder().htmlDir(), folder().picturesDir()}};
}

// An unreadable record does not stop the repair: the failure is noted and logged, recordRead_
// stays false, and the pages are still fetched.
Outcome RepairRun::afterClaim() {
    if (auto loaded = record_.load(); !loaded) {
        prepared().update(loaded.error());
        sink().log(words::cannotReadRecordToRepair(loaded.error().reason()));
    } else {
        recordRead_ = true;
        // A file the record gives to another article is that article's: never written for this
        // one.
        std::erase_if(pages_, [this](const DamagedPage& page) {
            // Compared by key, not by whole address. If the record gives 12.html to article A and
            // the finding names it for article B, B is dropped; a file the record does not know
            // stays in.
            const std::optional<QString> owner = record_.addressOfFile(page.article.fileName);
            return owner && ArticleEntry::keyOf(*owner) != page.article.key;
        });
    }
    return Done{};
}

std::unique_ptr<LinkSource> RepairRun::makeSource() {
    // The service as the settings name it: the host the record was written with may be spelled
    // differently or have moved.
    QStringList addresses;
    // Built in the order of pages_, because run() finds its page by launch number. Erasing or
    // sorting pages_ after this point would write articles into the wrong files.
    for (const DamagedPage& page : pages_) {
        const QString& path = page.article.key;
        addresses.append(path.isEmpty() ? page.article.address : settings().blogHost + path);
    }
    return std::make_unique<FixedSource>(std::move(addresses));
}

// A page's task: its launch number is its place in pages_.
TaskResult<> RepairRun::run(PageAccess& pages, const Launch& launch) {
    const DamagedPage& page = pages_.at(size_t(launch.number));
    const auto keep = [this](SavedArticle saved) { results_.add(std::move(saved)); };
    // A page that needs only pictures had a picture finding, which turned keepPictures_ on, so
    // begin() has made the store for it. Such a page counts in picturesAdded_ only when it
    // succeeds.
    if (!page.refetch && pictures_) {
        TaskResult<SavedArticle> done = keepPagePictures(
            pages, folder(), launch.link, launch.number, page.article.fileName, *pictures_);
        if (done.succeeded()) ++picturesAdded_;
        return withoutResult(std::move(done), keep);
    }
    // The store is null when the folder keeps no pictures. The old file name and title go along,
    // so the page lands where existing links point.
    return withoutResult(refetchArticle(pages, folder(), launch.link, launch.number,
                                        page.article.fileName, page.article.title, pictures_.get()),
                         keep);
}

void RepairRun::begin(RunVerdict&) {
    results_.clear();
    startedAt_ = QDateTime::currentDateTime();
    picturesAdded_ = 0;
    if (keepPictures_ && !pages_.empty())
        pictures_ = std::make_unique<PictureStore>(folder().picturesDir(), &driver().sideBySide(),
                                                   settings().maxArticles);
}

void RepairRun::finish(RunWarc&, RunVerdict& outcome) {
    // Taken out before the early return, so results_ is emptied in either case.
    const std::vector<SavedArticle> results = results_.take();
    if (pages_.empty() && !rewriteContents_) return;
    CommitSteps steps;
    // After a failed load() the commit gets no record, instead of one whose contents were never
    // read.
    steps.record = recordRead_ ? &record_ : nullptr;
    // A page only the index page still knew of is listed again.
    steps.addToRecord = [&, savedAt = ArticleEntry::savedAtOf(startedAt_)](SavedRecord& record) {
        if (recordFromIndex_) addFromIndexPage(folder(), record);
        for (const SavedArticle& saved : results) {
            // Checked after the index page's articles went in, so an article the record already
            // holds keeps its entry and its first saving time. Those added here share the run's
            // start time.
            if (record.contains(saved.entry.key)) continue;
            ArticleEntry entry = saved.entry;
            entry.savedAt = savedAt;
            record.add(entry);
        }
    };
    steps.stopped = driver().stopped();
    steps.syncs = &driver().syncs();
    const CommitResult done =
        commitRun(folder(), steps, [&](const QString& line, const std::optional<Failure>& failure) {
            if (failure) outcome.update(*failure);
            sink().log(line);
        });
    contentsWritten_ = done.contentsWritten;
    if (!done.recorded) return;
    // Looked up after the commit, since the index page may have given the file an address in the
    // meantime; only files still without one are named.
    for (const QString& file : unrecorded_)
        if (!record_.addressOfFile(file))
            sink().log(words::pageWithoutAddress(BackupFolder::articleTarget(file)));
}

ClosingText RepairRun::closingText() const {
    // Pages that only had pictures added are not said to be saved again.
    const int added = picturesAdded_;
    // With 3 pages given pictures and none saved the second argument is false; with 3 and 2 saved,
    // or with no pictures added, it is true.
    return {words::repairClosing(added, added == 0 || summary().saved > 0, contentsWritten_)};
}

}  // namespace korvelin
