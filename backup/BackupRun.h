#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <vector>

#include "backup/BlogLink.h"
#include "backup/IndexPage.h"
#include "backup/PackedLink.h"
#include "config/Settings.h"
#include "run/PageRun.h"

namespace korvelin {

// The clock and locale that date a run's index document.
struct StartClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QLocale locale = QLocale::system();
};

// One blog backup (BeiFen): walks the list pages newest first until the stored resume point,
// saves every new article through the pool, appends the run's document to the index page and
// moves the resume point — the last only when nothing failed, so a failed article is fetched
// again next time.
class BackupRun : public PageRun<PackedLink> {
public:
    BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
              StartClock clock = {});

    // The command's preparation: creates {appDir}/{user}/html and reads the resume point.
    [[nodiscard]] Outcome prepare() override;
    void BeiFen() { execute(); }

    // The articles saved by the run, by id.
    std::vector<blogLink> links() const;

private:
    ListPages listPages() const override;
    PageTake onPage(int page, const QStringList& links) override;
    TaskOutcome<PackedLink> runTask(RunContext<PackedLink>& ctx, const QString& link,
                                    int sum) override;
    void begin(RunOutcome& outcome) override;
    void finish(std::vector<PackedLink> results, RunOutcome& outcome) override;
    Outcome writeIndex();
    SummaryText summaryText() const override;

    const QString htmlDir_;
    const QString indexPath_;
    const StartClock clock_;

    QString lastURL_;
    QString newest_;
    IndexPage index_;
    bool indexOpen_ = false;
    std::vector<PackedLink> linkTable_;  // by id once the run has finished
};

}  // namespace korvelin
