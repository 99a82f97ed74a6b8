#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "backup/ArticlePictures.h"
#include "backup/ArticleTask.h"
#include "backup/BlogLink.h"
#include "backup/IndexPage.h"
#include "backup/ArticleStore.h"
#include "backup/PictureStore.h"
#include "backup/SavedRecord.h"
#include "config/Settings.h"
#include "run/PageRun.h"

namespace korvelin {

// The clock and locale that date a run's index document.
struct StartClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QLocale locale = QLocale::system();
};

// One blog backup (BeiFen): walks the list pages newest first until the stored resume point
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
class BackupRun : public PageRun<PackedArticle> {
public:
    BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
              StartClock clock = {});

    // The command's preparation: creates {appDir}/{user}/html, takes the user's backup lock and
    // reads the resume point.
    [[nodiscard]] Outcome prepare() override;
    void BeiFen() { execute(); }

    // The articles saved by the run, by id.
    std::vector<blogLink> links() const;
    const QString& contentsPath() const { return contentsPath_; }

private:
    ListPages listPages() const override;
    PageTake onPage(const ListedPage& page) override;
    // Whether to launch a link of the walk: not saved before, or saved with a picture missing.
    bool wanted(const QString& link);
    // Whether the resume point, at `at` in the page's links, has an article the record does not
    // hold behind it: then the next page tells whether it is a pinned article.
    bool unsavedBehind(const QStringList& links, qsizetype at) const;
    // Whether the record says an earlier backup saved the article no later than the resume point.
    bool savedNoLaterThanResume(const QString& link) const;
    // The resume point to store after a complete run.
    QString newestStanding() const;
    TaskOutcome<PackedArticle> runTask(RunContext<PackedArticle>& ctx, const QString& link,
                                      int sum) override;
    void begin(RunOutcome& outcome) override;
    void finish(std::vector<PackedArticle> results, RunOutcome& outcome) override;
    // Adds the run's articles to the record; the failure, if any, to report.
    std::optional<Failure> recordSaved();
    QString runName() const override;
    // Whether a saved article's page still shows a picture from the web; its title as the
    // page holds it goes to `title` when the record has none.
    bool lacksPictures(const SavedRecord::Entry& saved, QString& title) const;
    SummaryText summaryText() const override;
    QString userDir() const { return appDir_ + u'/' + userName_; }

    const QString htmlDir_;
    const QString indexPath_;
    const QString contentsPath_;
    const StartClock clock_;

    QString lastURL_;
    QString lastPath_;  // lastURL_'s path on the service; empty: no resume point
    struct FirstPageLink {
        QString link;
        bool older;  // saved no later than the stored resume point
    };
    std::vector<FirstPageLink> firstPage_;  // page 0's links before the resume point
    QString resumeMet_;                     // the resume point, as page 0 shows it
    QSet<QString> shownAgain_;              // links that stood on more than one list page
    struct PointCheck {
        int page;            // where the resume point stood
        QString point;       // as the page shows it
        QStringList behind;  // the page's links after it
        QStringList launch;  // those to launch if it is pinned
    };
    std::optional<PointCheck> pointCheck_;  // a resume point the next page has to confirm
    QDateTime startedAt_;
    SavedRecord record_;
    std::optional<Failure> recordUnread_;  // the record could not be read: not used, not written
    IndexPage index_;
    bool indexOpen_ = false;
    ArticleStore articles_;                 // the texts of the articles saved by the run
    std::vector<PackedArticle> linkTable_;  // the articles saved by the run, by id
    std::unique_ptr<PictureStore> pictures_;  // with ArticlePictures only
    struct Refetch {
        QString fileName;
        QString title;
    };
    std::mutex refetchLock_;           // the walk adds, tasks read
    QHash<QString, Refetch> refetch_;  // saved articles to fetch again, by address
};

}  // namespace korvelin
