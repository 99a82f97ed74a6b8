// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <vector>

#include "RecordingSink.h"
#include "backup/BackupRun.h"

namespace korvelin::test {

// Holds what runBackup() collected; when prepare() fails, the summary, links and log are all left
// at their defaults, so the log is empty too.
struct BackupResult {
    RunSummary summary;
    std::vector<ArticleEntry> links;
    QStringList log;
};

// One backup in-process, dated `at`, to its end.
inline BackupResult runBackup(const QString& dir, const QString& user, const Settings& settings,
                              const QDateTime& at = QDateTime(QDate(2026, 12, 15), QTime(16, 5, 6),
                                                              Qt::OffsetFromUTC, 8 * 3600)) {
    RecordingSink sink;
    // The clock gives the same instant at every call, and the locale is fixed so that the tester's
    // own has no say.
    BackupRun run(dir, user, settings, sink,
                  StartClock{[at] { return at; }, QLocale(QLocale::Chinese, QLocale::China)});
    std::vector<ArticleEntry> saved;
    run.onSaved([&saved](const ArticleEntry& entry) { saved.push_back(entry); });
    const bool prepared = run.prepare().ok();
    EXPECT_TRUE(prepared);
    // EXPECT_TRUE only records the failure and carries on, so this return is what keeps execute()
    // from running unprepared.
    if (!prepared) return {};
    run.execute();
    EXPECT_EQ(sink.finishedCalls(), 1);
    return {run.summary(), std::move(saved), sink.lines()};
}

}  // namespace korvelin::test
