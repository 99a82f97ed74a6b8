// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QMap>
#include <mutex>

#include "config/Settings.h"
#include "run/FixedSource.h"
#include "run/RunDriver.h"
#include "support/Printers.h"
#include "support/RecordingSink.h"

using namespace korvelin;

namespace {

// A run kind that writes nothing of its own.
class PlainKind : public RunKind {
public:
    void finish(RunWarc&, RunVerdict&) override { ++finished; }
    ClosingText closingText() const override { return {QStringLiteral("%1 %2 %3")}; }
    int finished = 0;
};

// Counts the links it is handed; fails `failing`, and asks the run to stop at `stopAt`.
class CountingTask : public RunTask {
public:
    CountingTask(RunDriver& driver, QString failing, QString stopAt = {})
        : driver_(driver), failing_(std::move(failing)), stopAt_(std::move(stopAt)) {}

    TaskResult<> run(PageAccess&, const Launch& launch) override {
        {
            std::lock_guard lock(mutex_);
            ++runs_[launch.link];
        }
        if (launch.link == stopAt_) driver_.stop();
        if (launch.link == failing_)
            return TaskResult<>::failed(QStringLiteral("失败 ") + launch.link);
        return TaskResult<>::saved(QStringLiteral("保存 ") + launch.link);
    }
    void launchesKnown(qsizetype count) override { known = count; }

    QMap<QString, int> runs() const {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    qsizetype known = -1;

private:
    RunDriver& driver_;
    const QString failing_;
    const QString stopAt_;
    mutable std::mutex mutex_;
    QMap<QString, int> runs_;  // how many times each link was run
};

QStringList links(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QStringLiteral("link-%1").arg(i);
    return out;
}

Settings withJobs(int jobs) {
    Settings settings;
    settings.jobs = jobs;
    return settings;
}

// Many slots, one failing task: every link is run exactly once, the run counts the others saved
// and is not complete, its first failure being the task's line.
TEST(RunDriverTest, EveryLinkIsRunOnceAndOneFailureMakesTheRunIncomplete) {
    const Settings settings = withJobs(4);
    test::RecordingSink sink;
    RunDriver driver(QStringLiteral("备份"), QStringLiteral("alice"), settings, sink);
    CountingTask task(driver, QStringLiteral("link-17"));
    PlainKind kind;
    FixedSource source(links(60));
    driver.execute(source, task, kind, {});

    const QMap<QString, int> runs = task.runs();
    EXPECT_EQ(runs.size(), 60);
    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_EQ(task.known, 60);
    EXPECT_EQ(kind.finished, 1);
    const RunSummary& summary = driver.summary();
    EXPECT_EQ(summary.saved, 59);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_FALSE(summary.complete);
    EXPECT_FALSE(summary.stopped);
    EXPECT_EQ(summary.firstFailure, QStringLiteral("失败 link-17"));
    EXPECT_TRUE(sink.lines().contains(QStringLiteral("失败 link-17")));
    EXPECT_EQ(sink.finishedCalls(), 1);
}

// One slot takes the links in launch order: a stop asked for while link 5 runs lets no later
// link run, counts the ones that did, and the run is stopped, not complete.
TEST(RunDriverTest, AStopLeavesTheLinksAfterItUnrun) {
    const Settings settings = withJobs(1);
    test::RecordingSink sink;
    RunDriver driver(QStringLiteral("备份"), QStringLiteral("alice"), settings, sink);
    CountingTask task(driver, QStringLiteral("link-2"), QStringLiteral("link-5"));
    PlainKind kind;
    FixedSource source(links(20));
    driver.execute(source, task, kind, {});

    EXPECT_EQ(task.runs().keys(), links(6));
    EXPECT_TRUE(driver.stopped());
    EXPECT_EQ(kind.finished, 1);  // a stopped run still finishes what it saved
    const RunSummary& summary = driver.summary();
    EXPECT_EQ(summary.saved, 5);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_TRUE(summary.stopped);
    EXPECT_FALSE(summary.complete);
    EXPECT_TRUE(sink.lines().contains(QStringLiteral("保存 link-5")));
    EXPECT_FALSE(sink.lines().contains(QStringLiteral("保存 link-6")));
}

// No link at all: the run is complete, with nothing saved.
TEST(RunDriverTest, ASourceWithoutLinksIsACompleteRunOfNothing) {
    const Settings settings = withJobs(2);
    test::RecordingSink sink;
    RunDriver driver(QStringLiteral("备份"), QStringLiteral("alice"), settings, sink);
    CountingTask task(driver, {});
    PlainKind kind;
    FixedSource source({});
    driver.execute(source, task, kind, {});
    EXPECT_TRUE(task.runs().isEmpty());
    EXPECT_EQ(driver.summary().saved, 0);
    EXPECT_TRUE(driver.summary().complete);
}

}  // namespace
