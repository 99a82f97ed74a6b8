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

// The steps of a run that saved one article, "1 a.html", into `record`.
CommitSteps oneArticleInto(SavedRecord& record) {
    CommitSteps steps;
    steps.record = &record;
    steps.addToRecord = [](SavedRecord& r) {
        r.add(test::recorded(QDateTime::currentDateTime(),
                             QStringLiteral("http://h/alice/blog/item/1.html"),
                             QStringLiteral("1 a.html"), QStringLiteral("1 a")));
    };
    return steps;
}

// The record could not be written: the resume point stays where it was, so the next run fetches
// what the record lacks.
TEST(CommitOrder, TheResumePointMovesOnlyAfterTheRecord) {
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), kUser);
    ASSERT_TRUE(QDir(dir.path()).mkpath(kUser + QStringLiteral("/html")));
    SavedRecord record(dir.path() + QStringLiteral("/no such folder/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    CommitSteps steps = oneArticleInto(record);
    steps.resumePoint = QStringLiteral("http://h/alice/blog/item/1.html");
    QStringList lines;
    int failures = 0;
    const CommitResult done =
        commitRun(folder, steps, [&](const QString& line, const std::optional<Failure>& failure) {
            lines << line;
            failures += failure.has_value();
        });
    EXPECT_FALSE(done.recorded);
    EXPECT_FALSE(done.resumePointMoved);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(lines.contains(words::failedResumePointKept()));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/config.ini")));
}

// A stopped run lists what it saved in the contents page too; only the resume point stays.
TEST(CommitOrder, AStoppedRunWritesTheContentsPageButMovesNoResumePoint) {
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), kUser);
    ASSERT_TRUE(QDir(dir.path()).mkpath(kUser + QStringLiteral("/html")));
    SavedRecord record(folder.savedRecord());
    ASSERT_TRUE(record.load().ok());
    CommitSteps steps = oneArticleInto(record);
    steps.stopped = true;
    steps.resumePoint = QStringLiteral("http://h/alice/blog/item/1.html");
    const CommitResult done = commitRun(folder, steps, [](const QString&, const auto&) {});
    EXPECT_TRUE(done.recorded);
    EXPECT_FALSE(done.resumePointMoved);
    EXPECT_TRUE(done.contentsWritten);
    EXPECT_TRUE(readAll(folder.contentsPage()).contains("html/1 a.html"));
    EXPECT_FALSE(QFileInfo::exists(folder.resumeFile()));
}

// A write-back the run started earlier failed: the error may never reach the final sync, so the
// commit takes it in, after the final sync, as if that had failed. The record lists what the run
// saved, as after any failure; the resume point stays.
TEST(CommitOrder, AnEarlierWriteBackThatFailedKeepsTheResumePoint) {
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), kUser);
    ASSERT_TRUE(QDir(dir.path()).mkpath(kUser + QStringLiteral("/html")));
    SavedRecord record(folder.savedRecord());
    ASSERT_TRUE(record.load().ok());
    CommitSteps steps = oneArticleInto(record);
    steps.resumePoint = QStringLiteral("http://h/alice/blog/item/1.html");
    int taken = 0;
    steps.earlierWriteBack = [&taken]() -> Outcome {
        ++taken;
        return Failure(QStringLiteral("Input/output error"));
    };
    QStringList lines;
    int failures = 0;
    const CommitResult done =
        commitRun(folder, steps, [&](const QString& line, const std::optional<Failure>& failure) {
            lines << line;
            failures += failure.has_value();
        });
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(lines.contains(words::cannotSyncToDisk(QStringLiteral("Input/output error"))));
    EXPECT_TRUE(lines.contains(words::failedResumePointKept()));
    EXPECT_TRUE(done.recorded);
    EXPECT_FALSE(done.resumePointMoved);
    EXPECT_FALSE(QFileInfo::exists(folder.resumeFile()));
}

}  // namespace
