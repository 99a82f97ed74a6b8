#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>
#include <stop_token>

#include "config/Settings.h"
#include "page/HttpClient.h"
#include "page/PageAccess.h"
#include "run/ListWalk.h"
#include "run/Run.h"
#include "run/RunContext.h"
#include "run/RunOutcome.h"
#include "run/RunTracker.h"
#include "run/TaskPool.h"
#include "util/Folder.h"

namespace korvelin {

// The one driver both runs share: walk numbered pages of links, hand each link to a task on a
// bounded pool, wait for every task, then let the run finish and report one verdict. A run kind
// supplies its pages, what a page's links launch, its task and its finishing steps.
// The user name, folders and settings are fixed at construction: no other command can redirect
// a run under way.
template <typename Result>
class PageRun : public Run {
public:
    void cancel() override { stop_.request_stop(); }
    const RunSummary& summary() const override { return summary_; }

    void execute() final {
        tracker_.reset();
        RunOutcome outcome = prepared_;
        begin(outcome);
        HttpClient http(PageAccess::httpLimits(settings_));
        PageAccess pages(http, settings_, stop_.get_token());
        RunContext<Result> ctx(pages, tracker_, sink_, stop_.get_token());
        {
            TaskPool pool(settings_.jobs);
            ctx.walking = true;
            const ListPages list = listPages();
            const WalkHooks hooks{
                list.address,
                [&pages, &list](const QString& address) { return (pages.*list.links)(address); },
                [&](int i, const QStringList& links) {
                    const PageTake take = onPage(i, links);
                    for (const QString& link : take.launch) {
                        const int sum = tracker_.counts().launched;
                        pool.post([this, &ctx, link, sum] {
                            ctx.finishTask(ctx.stopped() ? TaskOutcome<Result>::stopped()
                                                         : runTask(ctx, link, sum));
                        });
                        tracker_.launch();
                    }
                    ctx.reportProgress();
                    return take.goOn;
                },
                list.failureNotice};
            outcome.update(walkList(hooks, stop_.get_token(), sink_));
            ctx.walking = false;
            tracker_.waitAll();
        }
        const TaskCounts counts = tracker_.counts();
        if (counts.failed > 0) outcome.update(Failure(tracker_.firstFailure()));

        summary_ = {};
        summary_.saved = counts.finished - counts.failed - counts.kept;
        summary_.kept = counts.kept;
        summary_.failed = counts.failed;
        summary_.cancelled = stop_.stop_requested();
        if (!summary_.cancelled) finish(tracker_.results(), outcome);
        summary_.complete = !summary_.cancelled && outcome.ok();
        summary_.firstFailure = outcome.firstReason();
        if (!summary_.cancelled) sink_.log(summaryLine());
        sink_.finished(summary_);
    }

protected:
    PageRun(QString appDir, QString userName, Settings settings, RunSink& sink)
        : appDir_(std::move(appDir)),
          userName_(std::move(userName)),
          settings_(std::move(settings)),
          sink_(sink) {}

    // Which of a page's links to launch, in page order, and whether to read the next page.
    struct PageTake {
        QStringList launch;
        bool goOn;
    };

    // The numbered pages a run walks, and how their links are read.
    struct ListPages {
        std::function<QString(int page)> address;
        Fetched<QStringList> (PageAccess::*links)(const QString& address);
        QString failureNotice;  // log prefix for a page that cannot be fetched
    };

    // Creates each folder in turn; a failure names it and the run must not start.
    static Outcome makeFolders(const QStringList& folders) {
        for (const QString& folder : folders)
            if (auto made = makeFolder(folder); !made)
                return Failure(QStringLiteral(">无法创建文件夹 %1").arg(made.error().reason()));
        return Done{};
    }

    virtual ListPages listPages() const = 0;
    virtual PageTake onPage(int page, const QStringList& links) {
        (void)page;
        return {links, true};
    }
    // A task's work, on a pool thread: sum is the zero-based launch number.
    virtual TaskOutcome<Result> runTask(RunContext<Result>& ctx, const QString& link, int sum) = 0;
    // Before the walk; a failure here makes the run incomplete but lets it go on.
    virtual void begin(RunOutcome& outcome) { (void)outcome; }
    // After every task has finished, unless the run was stopped.
    virtual void finish(std::vector<Result> results, RunOutcome& outcome) = 0;
    // The closing line's pattern: %1 the verdict word, %2 saved, %3 failed, %4 the path shown;
    // `tail` follows as it is.
    struct SummaryText {
        QString pattern;
        QString path;
        QString tail;
    };
    virtual SummaryText summaryText() const = 0;

    const QString appDir_;
    const QString userName_;
    const Settings settings_;
    RunSink& sink_;
    // What prepare() found that does not stop the run but keeps it from being complete.
    RunOutcome prepared_;

private:
    QString summaryLine() const {
        const SummaryText text = summaryText();
        return text.pattern
            .arg(summary_.complete ? QStringLiteral("完成") : QStringLiteral("未完成"))
            .arg(summary_.saved)
            .arg(summary_.failed)
            .arg(QDir::toNativeSeparators(text.path))
            .append(text.tail);
    }

    std::stop_source stop_;
    TRunTracker<Result> tracker_;
    RunSummary summary_;
};

}  // namespace korvelin
