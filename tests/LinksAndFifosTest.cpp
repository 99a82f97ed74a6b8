// SPDX-License-Identifier: GPL-3.0-or-later
// A symbolic link where a run writes a file is an error naming the path, never written through;
// a FIFO where a run reads a file is an error at once, never a wait.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <csignal>
#include <future>

#include "album/AlbumRun.h"
#include "archive/ArticlePage.h"
#include "archive/FolderCheck.h"
#include "backup/BackupRun.h"
#include "support/BlogFixture.h"
#include "support/Printers.h"
#include "words/RecordLines.h"

using namespace korvelin;
using namespace std::chrono_literals;
using korvelin::test::RecordingSink;
using korvelin::test::snapshot;

namespace {

using test::kUser;

// What a run said: prepare()'s refusal, or the lines of a run to its end.
struct RunReport {
    QStringList lines;
    bool complete = false;
};

RunReport runToEnd(Run& run, RecordingSink& sink) {
    if (auto prepared = run.prepare(); !prepared) return {{prepared.error().reason()}, false};
    run.execute();
    return {sink.lines(), run.summary().complete};
}

struct LinkCase {
    const char* name;
    const char* link;  // relative to the program folder
    bool dangling;     // the link's target does not exist
    bool album;        // an album run, else a backup
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class LinkTest : public test::BlogTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        ASSERT_TRUE(outside.isValid());
        service.generate(kUser, 3, 2);
    }
    QTemporaryDir outside;
};

TEST_P(LinkTest, IsAnErrorNamingThePathAndNothingOutsideChanges) {
    const LinkCase& c = GetParam();
    ASSERT_TRUE(QDir(dir()).mkpath(kUser));
    const QString target = outside.filePath(QStringLiteral("target"));
    if (!c.dangling) {
        ASSERT_NO_FATAL_FAILURE(test::writeFile(target, "the user's own file\n"));
    }
    const QString link = dir() + u'/' + QLatin1String(c.link);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);
    const auto before = snapshot(outside.path());

    RecordingSink sink;
    std::unique_ptr<korvelin::Run> run;
    if (c.album)
        run = std::make_unique<AlbumRun>(dir(), kUser, settings, sink);
    else
        run = std::make_unique<BackupRun>(dir(), kUser, settings, sink);
    const RunReport report = runToEnd(*run, sink);

    EXPECT_FALSE(report.complete);
    const QString said = link + QStringLiteral(": is a symbolic link, not followed");
    EXPECT_TRUE(std::any_of(report.lines.cbegin(), report.lines.cend(), [&](const QString& line) {
        return line.contains(said);
    })) << report.lines.join(u'\n').toStdString();
    EXPECT_EQ(snapshot(outside.path()), before);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(
    WhereARunWrites, LinkTest,
    ::testing::Values(LinkCase{"BackupLock", "alice/.korvelin-backup.lock", false, false},
                      LinkCase{"DanglingBackupLock", "alice/.korvelin-backup.lock", true, false},
                      LinkCase{"AlbumLock", "alice/.korvelin-album.lock", false, true},
                      LinkCase{"IndexPage", "alice/alice.html", false, false},
                      LinkCase{"DanglingIndexPage", "alice/alice.html", true, false},
                      LinkCase{"ResumePointLock", "config.ini.lock", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `work`; when it has not returned after a generous 10 s it waits on a FIFO, which is then
// opened from the other side until it returns, so that the test fails instead of hanging.
bool returnsWithoutWaitingOn(const QStringList& fifos, const std::function<void()>& work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(10s) == std::future_status::ready) return true;
    std::signal(SIGPIPE, SIG_IGN);
    while (done.wait_for(50ms) != std::future_status::ready) {
        std::vector<int> ends;
        for (const QString& fifo : fifos)
            ends.push_back(::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK));
        std::this_thread::sleep_for(10ms);
        for (int fd : ends)
            if (fd >= 0) ::close(fd);
    }
    return false;
}

struct FifoCase {
    const char* name;
    const char* fifo;                        // relative to the program folder
    QString (*line)(const QString& reason);  // the run's line about it
    friend void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }
};

class FifoTest : public test::BlogTest, public ::testing::WithParamInterface<FifoCase> {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        service.generate(kUser, 3, 0);
    }
    // A FIFO at `relative` in the program folder.
    QString makeFifo(const QString& relative) {
        const QString path = dir() + u'/' + relative;
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
};

TEST_P(FifoTest, WhereABackupReadsIsAnErrorNotAWait) {
    const FifoCase& c = GetParam();
    ASSERT_TRUE(QDir(dir()).mkpath(kUser));
    const QString fifo = makeFifo(QLatin1String(c.fifo));

    RecordingSink sink;
    RunReport report;
    ASSERT_TRUE(returnsWithoutWaitingOn({fifo}, [&] {
        BackupRun run(dir(), kUser, settings, sink);
        report = runToEnd(run, sink);
    }));
    EXPECT_FALSE(report.complete);
    EXPECT_TRUE(report.lines.contains(c.line(fifo + QStringLiteral(": is not a regular file"))))
        << report.lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    WhereABackupReads, FifoTest,
    ::testing::Values(FifoCase{"IndexPage", "alice/alice.html", words::cannotWriteIndexPage},
                      FifoCase{"ResumePoints", "config.ini", words::cannotReadResumePoint},
                      FifoCase{"SavedRecord", "alice/saved.tsv", words::cannotReadRecord}),
    [](const auto& info) { return std::string(info.param.name); });

// verify reads every page back; a FIFO in place of one (or of the index page) is reported, and
// a backup that keeps pictures and looks into saved pages for them goes past it too.
TEST_F(FifoTest, InPlaceOfAnArticleOrTheIndexPageVerifyAndBackupGoOn) {
    settings.articlePictures = true;
    ASSERT_TRUE(backup().summary.complete);
    const BackupFolder folder(dir(), kUser);
    const QString page = QDir(folder.htmlDir()).entryList({QStringLiteral("*.html")}).value(0);
    ASSERT_FALSE(page.isEmpty());
    ASSERT_TRUE(QFile::remove(folder.htmlDir() + u'/' + page));
    const QString fifo = makeFifo(kUser + QStringLiteral("/html/") + page);
    ASSERT_TRUE(QFile::remove(folder.indexPage()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.indexPage()).constData(), 0600), 0);

    VerifyReport report;
    ASSERT_TRUE(returnsWithoutWaitingOn({fifo, folder.indexPage()},
                                        [&] { report = verifyBackup(folder, true); }));
    ASSERT_FALSE(report.whole());
    EXPECT_EQ(report.damage[0].kind, Damage::Kind::PageMissing);
    EXPECT_TRUE(report.damage[0].line.contains(page)) << report.damage[0].line.toStdString();

    RecordingSink sink;
    ASSERT_TRUE(returnsWithoutWaitingOn({fifo, folder.indexPage()}, [&] {
        BackupRun run(dir(), kUser, settings, sink);
        (void)runToEnd(run, sink);
    }));
}

}  // namespace
