#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>
#include <stop_token>

#include "config/Settings.h"
#include "page/HttpClient.h"
#include "page/PageAccess.h"
#include "run/LaunchList.h"
#include "run/ListWalk.h"
#include "run/OneLineSink.h"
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
        HttpClient http(httpLimits(settings_));
        PageAccess pages(http, settings_, stop_.get_token());
        RunContext<Result> ctx(pages, tracker_, sink_, stop_.get_token());
        {
            // Workers take links in launch order from one compact list, so a walk far ahead of
            // the downloads holds a few bytes per waiting link, not a queued task.
            LaunchList launches;
            TaskPool pool(settings_.jobs);
            for (int w = 0; w < std::max(1, settings_.jobs); ++w)
                pool.post([this, &ctx, &launches] {
                    while (auto next = launches.take()) {
                        const auto& [sum, link] = *next;
                        // Once stopped or refused, what waits is counted but not fetched.
                        ctx.finishTask(ctx.stopped() || ctx.pages.refused()
                                           ? TaskOutcome<Result>::stopped()
                                           : runTask(ctx, link, sum));
                    }
                });
            ctx.walking = true;
            const ListPages list = listPages();
            WalkHooks hooks{list.address,
                            [&pages, &list](const QString& address, std::stop_token abandon) {
                                return (pages.*list.links)(address, std::move(abandon));
                            },
                            [this](int i, const QStringList& links) { return onPage(i, links); },
                            [this, &ctx](qsizetype launched) {
                                for (qsizetype k = 0; k < launched; ++k) tracker_.launch();
                                ctx.reportProgress();
                            },
                            list.failureNotice,
                            settings_.listLookahead,
                            settings_.maxListPages};
            // Lives until every task is done: pages fetched ahead and still under way end
            // meanwhile.
            ListWalk walk(std::move(hooks), launches, stop_.get_token(), sink_);
            outcome.update(walk.run());
            launches.close();
            ctx.walking = false;
            tracker_.reserveResults();
            tracker_.waitAll();
            if (pages.refused()) {
                const QString line =
                    list.refusalNotice.arg(QString::number(settings_.refusalTimeoutSeconds));
                sink_.log(line);
                outcome.update(Failure(line));
            }
        }
        const TaskCounts counts = tracker_.counts();
        if (counts.failed > 0) outcome.update(Failure(tracker_.firstFailure()));

        summary_ = {};
        summary_.saved = counts.finished - counts.failed;
        summary_.failed = counts.failed;
        summary_.cancelled = stop_.stop_requested();
        if (!summary_.cancelled) finish(tracker_.takeResults(), outcome);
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

    // The numbered pages a run walks, and how their links are read.
    struct ListPages {
        std::function<QString(int page)> address;
        Fetched<QStringList> (PageAccess::*links)(const QString& address, std::stop_token abandon);
        QString failureNotice;  // log prefix for a page that cannot be fetched
        QString refusalNotice;  // the line when the service keeps refusing; %1: seconds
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
        return {links.size(), true};
    }
    // A task's work, on a pool thread: sum is the zero-based launch number.
    virtual TaskOutcome<Result> runTask(RunContext<Result>& ctx, const QString& link, int sum) = 0;
    // Before the walk; a failure here makes the run incomplete but lets it go on.
    virtual void begin(RunOutcome& outcome) { (void)outcome; }
    // After every task has finished, unless the run was stopped.
    virtual void finish(std::vector<Result> results, RunOutcome& outcome) = 0;
    // The closing line's pattern: %1 the verdict word, %2 saved, %3 failed, %4 the path shown.
    struct SummaryText {
        QString pattern;
        QString path;
    };
    virtual SummaryText summaryText() const = 0;

    const QString appDir_;
    const QString userName_;
    const Settings settings_;
    OneLineSink sink_;  // every line the run logs passes here, made one line
    // What prepare() found that does not stop the run but keeps it from being complete.
    RunOutcome prepared_;

private:
    QString summaryLine() const {
        const SummaryText text = summaryText();
        return text.pattern
            .arg(summary_.complete ? QStringLiteral("完成") : QStringLiteral("未完成"))
            .arg(summary_.saved)
            .arg(summary_.failed)
            .arg(QDir::toNativeSeparators(text.path));
    }

    std::stop_source stop_;
    TRunTracker<Result> tracker_;
    RunSummary summary_;
};

}  // namespace korvelin
