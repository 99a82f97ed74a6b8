// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "archive/Commit.h"
#include "archive/SavedRecord.h"
#include "support/Entries.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::test::readAll;

namespace {

const QString kUser = QStringLiteral("alice");

// The steps of a run that saved one article, "1 a.html", into `record`, synced by `syncs`.
CommitSteps oneArticleInto(SavedRecord& record, RunSyncs& syncs) {
    CommitSteps steps;
    steps.record = &record;
    steps.syncs = &syncs;
    steps.addToRecord = [](SavedRecord& r) {
        r.add(test::recorded(QDateTime::currentDateTime(),
                             QStringLiteral("http://h/alice/blog/item/1.html"),
                             QStringLiteral("1 a.html"), QStringLiteral("1 a")));
    };
    return steps;
}

// A user's folder with its html/ in `dir`.
BackupFolder madeFolder(const QTemporaryDir& dir) {
    EXPECT_TRUE(QDir(dir.path()).mkpath(kUser + QStringLiteral("/html")));
    return BackupFolder(dir.path(), kUser);
}

// A user's folder and its record, read: empty.
class CommitOrder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(record.load().ok()); }

    QTemporaryDir dir;
    const BackupFolder folder = madeFolder(dir);
    SavedRecord record{folder.savedRecord()};
    ResumeBook book{dir.path()};
    Executor threads;
    RunSyncs syncs{threads, nullptr};
};

// What a commit reported: its lines, and how many of them came with a failure.
struct Reported {
    QStringList lines;
    int failures = 0;
    CommitReport report() {
        return [this](const QString& line, const std::optional<Failure>& failure) {
            lines << line;
            failures += failure.has_value();
        };
    }
};

// The record could not be written: the resume point stays where it was, so the next run fetches
// what the record lacks.
TEST_F(CommitOrder, TheResumePointMovesOnlyAfterTheRecord) {
    SavedRecord unwritable(dir.path() + QStringLiteral("/no such folder/saved.tsv"));
    ASSERT_TRUE(unwritable.load().ok());
    CommitSteps steps = oneArticleInto(unwritable, syncs);
    steps.book = &book;
    steps.resumePoint = QStringLiteral("http://h/alice/blog/item/1.html");
    Reported reported;
    const CommitResult done = commitRun(folder, steps, reported.report());
    EXPECT_FALSE(done.recorded);
    EXPECT_FALSE(done.resumePointMoved);
    EXPECT_EQ(reported.failures, 1);
    EXPECT_TRUE(reported.lines.contains(words::failedResumePointKept()));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/config.ini")));
}

// A stopped run lists what it saved in the contents page too; only the resume point stays.
TEST_F(CommitOrder, AStoppedRunWritesTheContentsPageButMovesNoResumePoint) {
    CommitSteps steps = oneArticleInto(record, syncs);
    steps.stopped = true;
    steps.book = &book;
    steps.resumePoint = QStringLiteral("http://h/alice/blog/item/1.html");
    const CommitResult done = commitRun(folder, steps, [](const QString&, const auto&) {});
    EXPECT_TRUE(done.recorded);
    EXPECT_FALSE(done.resumePointMoved);
    EXPECT_TRUE(done.contentsWritten);
    EXPECT_TRUE(readAll(folder.contentsPage()).contains("html/1 a.html"));
    EXPECT_FALSE(QFileInfo::exists(folder.resumeFile()));
}

// The sync failed, here a write-back the run started earlier (whose error may never reach the
// final sync, so the final sync takes it in after it): the run's pages may not be on the disk,
// so nothing vouches for them. The record, the resume point and the contents page stay as they
// were; the next run takes in from the journal what did reach the disk.
TEST_F(CommitOrder, AFailedSyncLeavesEveryVouchAsItWas) {
    ASSERT_NO_FATAL_FAILURE(test::writeFile(folder.contentsPage(), "earlier"));
    const QStringList early = {QStringLiteral("early")};
    int earlySyncs = 0;
    RunSyncs failingEarly(threads, nullptr, [&](const QStringList& folders) -> Outcome {
        if (folders != early) return Done{};
        ++earlySyncs;
        return Failure(QStringLiteral("Input/output error"));
    });
    failingEarly.startEarly(early);
    CommitSteps steps = oneArticleInto(record, failingEarly);
    steps.book = &book;
    steps.resumePoint = QStringLiteral("http://h/alice/blog/item/1.html");
    Reported reported;
    const CommitResult done = commitRun(folder, steps, reported.report());
    EXPECT_EQ(earlySyncs, 1);
    EXPECT_EQ(reported.failures, 1);
    EXPECT_TRUE(
        reported.lines.contains(words::cannotSyncToDisk(QStringLiteral("Input/output error"))));
    EXPECT_TRUE(reported.lines.contains(words::failedResumePointKept()));
    EXPECT_FALSE(done.recorded);
    EXPECT_FALSE(done.resumePointMoved);
    EXPECT_FALSE(done.contentsWritten);
    EXPECT_FALSE(QFileInfo::exists(folder.savedRecord()));
    EXPECT_FALSE(QFileInfo::exists(folder.resumeFile()));
    EXPECT_EQ(readAll(folder.contentsPage()), "earlier");
}

}  // namespace
