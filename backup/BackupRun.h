// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "archive/ArticleEntry.h"
#include "archive/ArticlePictures.h"
#include "archive/BackupFolder.h"
#include "archive/BlogsFolder.h"
#include "archive/IndexPage.h"
#include "archive/PageJournal.h"
#include "archive/SavedRecord.h"
#include "backup/ArticleDownload.h"
#include "backup/ArticleStore.h"
#include "backup/ResumePoint.h"
#include "fetch/FolderRun.h"
#include "fetch/PictureStore.h"
#include "run/ListWalk.h"
#include "run/TaskResults.h"

namespace korvelin {

// The clock and locale that date a run's index document.
struct StartClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QLocale locale = QLocale::system();
};

// One blog backup: walks the list pages newest first until the stored resume point
// (met by its path on the service, whatever the host is called), saves every article the
// user's saved-articles record does not hold through the pool, appends the run's document to
// the index page, puts it all on the disk, adds the saved articles to the record and moves the
// resume point — the last only when nothing failed and no stop came, so a failed or unreached
// article is fetched again next time. Whatever the outcome, it then writes the contents page
// from the record.
//
// With ArticlePictures the pictures inside the articles are kept in html/pictures; a saved
// article that the walk meets again and whose page still shows a picture from the web (one
// that failed last time) is fetched again into its own file.
class BackupRun : public FolderRun {
public:
    // prepare() finds or creates the user's folder (see BackupFolder::claim()), creates html/ in
    // it, takes the user's backup lock and reads the resume point, through the shared
    // BlogsFolder (see useBlogsFolder()) or one of its own.
    BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
              StartClock clock = {});

    // Told of each article the run saved and lists in its index page, by launch number, when
    // its downloads are over: the run lets go of them once its record holds them.
    void onSaved(std::function<void(const ArticleEntry&)> listener) {
        savedListener_ = std::move(listener);
    }

private:
    FolderUse useFolder() override;
    Outcome afterClaim() override;
    std::unique_ptr<LinkSource> makeSource() override;
    // Reads which pages a cut run noted in its journal and wrote whole.
    void readJournal();
    PageTake onPage(const ListedPage& page);
    // Whether to launch a link of the walk: not saved before, saved with its page gone or cut,
    // or saved with a picture missing.
    bool wanted(const QString& link);
    // Whether the record names the article's page and that page is gone or cut short: it is
    // fetched again into its own file. Noted for the task.
    bool pageToFetchAgain(const QString& link);
    // Saved articles the walk did not reach whose pages are gone or still miss pictures.
    QStringList afterWalk();
    int countedApart() const override { return picturesAdded_; }
    TaskResult<> run(PageAccess& pages, const Launch& launch) override;
    void launchesKnown(qsizetype count) override { results_.reserve(count); }
    void begin(RunVerdict& outcome) override;
    std::optional<WarcTarget> warcTarget() const override;
    void finish(RunWarc& archive, RunVerdict& outcome) override;
    // Whether a saved article's page still shows a picture from the web.
    bool showsWebPictures(const ArticleEntry& saved) const;
    ClosingText closingText() const override;

    const StartClock clock_;

    bool heldBackup_ = false;            // the folder held a backup before the run
    QString resumePoint_;                // as config.ini holds it; empty: none
    std::optional<ResumePoint> resume_;  // for the walk under way
    QDateTime startedAt_;
    QDateTime savedAt_;  // startedAt_ at its fixed offset: asking the time zone per page is costly
    SavedRecord record_;
    std::optional<Failure> recordUnread_;  // the record could not be read: not used, not written
    IndexPage index_;
    bool indexOpen_ = false;
    ArticleStore articles_;                    // the texts of the articles saved by the run
    TaskResults<PackedArticle> results_;       // as the tasks finish
    std::vector<PackedArticle> savedThisRun_;  // the articles saved by the run, by id
    std::function<void(const ArticleEntry&)> savedListener_;
    std::unique_ptr<PictureStore> pictures_;  // with ArticlePictures only
    bool everyArticle_ = false;  // no section in config.ini: every article is fetched again
    bool listAnswered_ = false;  // page 0 answered: the blog is there
    std::mutex refetchLock_;     // the walk adds, tasks read
    // Saved articles whose pages still show pictures from the web: their file, by address.
    QHash<QString, QString> pictureHeals_;
    // Saved articles whose pages are gone or cut short: their entries, by address.
    QHash<QString, ArticleEntry> pageRefetches_;
    QSet<QString> refetchKeys_;  // their paths on the service
    PageJournal journal_;        // the pages the run writes, noted before each is written
    // Pages a cut run wrote whole and noted, by article key, until a task takes one; the rest
    // go into the record at the end.
    QHash<QString, ArticleEntry> journaled_;
    QSet<QString> launchedPaths_;         // of every link the walk launched, by path on the service
    std::atomic<int> picturesAdded_ = 0;  // saved pages whose pictures this run added
};

}  // namespace korvelin
