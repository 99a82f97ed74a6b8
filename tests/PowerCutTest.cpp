// SPDX-License-Identifier: GPL-3.0-or-later
// A power cut for real: a backup into an ext4 image on a loop device, cut with the shutdown
// ioctl without flushing the journal (what a power cut leaves), remounted and run again. Every
// article must end up complete. Needs root and a loop device; skipped, saying why, elsewhere.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <iostream>

#include "archive/ArticlePage.h"
#include "archive/SavedRecord.h"
#include "config/IniFile.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"
#include "support/SiteFiles.h"

using namespace korvelin;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kArticles = 300;

struct Command {
    int exitCode;
    QString output;
};

Command run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60'000)) return {-1, QStringLiteral("did not end")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll()).trimmed()};
}

QString tool(const QString& name) {
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
               QStringLiteral("/bin")});
}

struct CutCase {
    const char* name;
    bool midRun;  // cut while the backup runs, else right after it has completed
    // Articles a complete backup saved before, which the cut one adds to: 0, none.
    int savedBefore = 0;
};
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class PowerCutTest : public test::ServiceTest, public ::testing::WithParamInterface<CutCase> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to attach and mount a loop device";
        for (const char* name : {"losetup", "mkfs.ext4", "xfs_io", "mount", "umount"})
            if (tool(QLatin1String(name)).isEmpty())
                GTEST_SKIP() << name << " is missing (util-linux, e2fsprogs, xfsprogs)";
        image_ = dir() + QStringLiteral("/disk.img");
        mountPoint_ = dir() + QStringLiteral("/disk");
        ASSERT_TRUE(QDir().mkpath(mountPoint_));
        {
            QFile img(image_);
            ASSERT_TRUE(img.open(QIODevice::WriteOnly) && img.resize(96 << 20));
        }
        const Command mkfs = run(tool(QStringLiteral("mkfs.ext4")),
                                 {QStringLiteral("-q"), QStringLiteral("-F"), image_});
        ASSERT_EQ(mkfs.exitCode, 0) << mkfs.output.toStdString();
        const QString why = attach();
        if (!why.isEmpty()) GTEST_SKIP() << "no loop device: " << why.toStdString();
        mountDisk();
    }

    void TearDown() override {
        if (mounted_) run(tool(QStringLiteral("umount")), {QStringLiteral("-l"), mountPoint_});
        if (!device_.isEmpty())
            run(tool(QStringLiteral("losetup")), {QStringLiteral("-d"), device_});
    }

    // Attaches the image to a free loop device, making the device node where a container lacks
    // it; returns why not, empty on success.
    QString attach() {
        const QString losetup = tool(QStringLiteral("losetup"));
        Command free = run(losetup, {QStringLiteral("-f")});
        if (free.exitCode != 0) return free.output;
        if (!QFileInfo::exists(free.output) &&
            free.output.startsWith(QStringLiteral("/dev/loop"))) {
            const unsigned minor = free.output.mid(9).toUInt();
            if (::mknod(QFile::encodeName(free.output).constData(), S_IFBLK | 0660,
                        makedev(7, minor)) != 0)
                return free.output + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        }
        const Command attached = run(losetup, {QStringLiteral("--show"), free.output, image_});
        if (attached.exitCode != 0) return attached.output;
        device_ = attached.output;
        return {};
    }

    // commit=1: the journal commits every second, so a cut after a second has a commit behind.
    void mountDisk() {
        const Command m = run(tool(QStringLiteral("mount")),
                              {QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-o"),
                               QStringLiteral("commit=1"), device_, mountPoint_});
        ASSERT_EQ(m.exitCode, 0) << m.output.toStdString();
        mounted_ = true;
    }

    // The power cut: the file system stops at once, without writing its journal; then the
    // program dies with the machine.
    void cut(QProcess* running = nullptr) {
        const Command shutdown = run(
            tool(QStringLiteral("xfs_io")),
            {QStringLiteral("-x"), QStringLiteral("-c"), QStringLiteral("shutdown"), mountPoint_});
        ASSERT_EQ(shutdown.exitCode, 0) << shutdown.output.toStdString();
        if (running) {
            running->kill();
            running->waitForFinished();
        }
        const Command u = run(tool(QStringLiteral("umount")), {mountPoint_});
        ASSERT_EQ(u.exitCode, 0) << u.output.toStdString();
        mounted_ = false;
    }

    QStringList backupArgs() const {
        return {QStringLiteral("backup"), QStringLiteral("alice"), QStringLiteral("--dir"),
                mountPoint_};
    }

    QString image_, mountPoint_, device_;
    bool mounted_ = false;
};

// Every page the record lists is whole, with the bytes its article makes; returns how many.
int checkRecordedPages(const QString& userDir, const QList<sample::SampleArticle>& articles) {
    std::map<QString, sample::SampleArticle> byPath;
    for (const auto& article : articles)
        byPath[ArticleEntry::keyOf(QString::fromStdString(
            sample::SampleService::articlePath(u"alice"_s, article.id)))] = article;
    SavedRecord record(userDir + QStringLiteral("/saved.tsv"));
    EXPECT_TRUE(record.load().ok());
    for (size_t i = 0; i < record.size(); ++i) {
        const ArticleEntry entry = record.entry(i);
        const auto article = byPath.find(entry.key);
        if (article == byPath.end()) {
            ADD_FAILURE() << "recorded, not on the service: " << entry.address.toStdString();
            continue;
        }
        EXPECT_EQ(readAll(userDir + QStringLiteral("/html/") + entry.fileName),
                  articlePageBytes(entry.title, sample::articleBody(article->second)))
            << entry.fileName.toStdString();
    }
    return int(record.size());
}

TEST_P(PowerCutTest, EveryArticleIsCompleteAfterTheRerun) {
    service.generate(u"alice"_s, kArticles, 0);
    const QList<sample::SampleArticle> articles = service.user(u"alice"_s).articles;
    ASSERT_TRUE(test::writeCliSettings(mountPoint_, service.baseUrl(), 4));
    const QString userDir = mountPoint_ + QStringLiteral("/alice");
    const QString html = userDir + QStringLiteral("/html");
    if (GetParam().savedBefore > 0) {
        // The oldest articles, saved by a backup that completed: what its record vouches for.
        service.setUser(u"alice"_s, {articles.mid(kArticles - GetParam().savedBefore), {}});
        const test::CliResult earlier = test::runCli(backupArgs());
        ASSERT_EQ(earlier.exitCode, 0) << earlier.errors.toStdString();
        service.setUser(u"alice"_s, {articles, {}});
    }
    ::sync();  // the settings and the earlier backup were there before the power went

    if (GetParam().midRun) {
        service.setLatencyMs(100);  // about 7 s for the whole backup
        QProcess cli;
        cli.start(QStringLiteral(KORVELIN_CLI), backupArgs());
        ASSERT_TRUE(cli.waitForStarted());
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 2'500 && cli.state() == QProcess::Running) QThread::msleep(20);
        ASSERT_EQ(cli.state(), QProcess::Running) << "the backup ended before the cut";
        std::cout << filesIn(html).size() << " pages named before the cut" << std::endl;
        cut(&cli);
        service.setLatencyMs(0);
    } else {
        const test::CliResult done = test::runCli(backupArgs());
        ASSERT_EQ(done.exitCode, 0) << done.errors.toStdString();
        cut();
    }
    mountDisk();
    const QString lastURL =
        ini::readValue(mountPoint_ + QStringLiteral("/config.ini"), u"alice", u"lastURL").value();
    // Nothing the record vouches for is lost: every page it lists is there, whole.
    const int recorded = checkRecordedPages(userDir, articles);
    std::cout << "after the cut: " << filesIn(html).size() << " files, " << recorded
              << " recorded, resume point " << (lastURL.isEmpty() ? "none" : "stored") << std::endl;
    EXPECT_GE(recorded, GetParam().midRun ? GetParam().savedBefore : kArticles);

    const test::CliResult rerun = test::runCli(backupArgs());
    EXPECT_EQ(rerun.exitCode, 0) << rerun.errors.toStdString();
    // One whole page per article, each listed, and no temporary file left.
    EXPECT_EQ(checkRecordedPages(userDir, articles), kArticles);
    EXPECT_EQ(filesIn(html).size(), kArticles);
    const test::CliResult verified =
        test::runCli({QStringLiteral("verify"), u"alice"_s, QStringLiteral("--dir"), mountPoint_});
    EXPECT_EQ(verified.exitCode, 0) << verified.lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cuts, PowerCutTest,
                         ::testing::Values(CutCase{"AfterACompletedBackup", false},
                                           CutCase{"MidRunAfterAJournalCommit", true},
                                           CutCase{"MidRunOverAnEarlierBackup", true, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
