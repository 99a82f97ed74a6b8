// SPDX-License-Identifier: GPL-3.0-or-later
// Runs with Wacz on: a package beside each run's archive that Python's zipfile reads and checks
// (tests/warc/check-wacz.py) against the articles the run saved; a package that cannot be
// written makes the run incomplete and leaves nothing.
#include <sys/resource.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <random>

#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "support/SiteFiles.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::test::filesIn;

namespace {

using test::kUser;

class WaczRunTest : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        settings.wacz = true;  // Warc follows
    }
    QString warcDir(const QString& in = {}) const {
        return (in.isEmpty() ? dir() : in) + u'/' + kUser + QStringLiteral("/warc");
    }
    // check-wacz.py on a package, its archive and the record of what the run saved.
    void expectPackage(const QString& stem, const QString& record) {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            GTEST_SKIP() << "python3 is not installed";
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QStringLiteral("python3"),
                    {QStringLiteral(KORVELIN_SOURCE_DIR "/tests/warc/check-wacz.py"),
                     stem + QStringLiteral(".wacz"), record, stem + QStringLiteral(".warc.gz")});
        ASSERT_TRUE(check.waitForFinished(110'000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    }
};

// With Wacz alone, a backup keeps its archive and index and packages them: every member's size
// and hash as listed, the archive stored as it is, and one page per article saved.
TEST_F(WaczRunTest, ABackupPackagesItsArchiveWithAPagePerArticleSaved) {
    service.generate(kUser, 12, 0);
    const test::BackupResult result = backup();
    ASSERT_TRUE(result.summary.complete) << result.log.join(u'\n').toStdString();
    ASSERT_EQ(result.links.size(), 12u);
    const QString stem = warcDir() + QStringLiteral("/alice-20261215T080506Z");
    EXPECT_EQ(filesIn(warcDir()), (QStringList{QStringLiteral("alice-20261215T080506Z.cdxj"),
                                               QStringLiteral("alice-20261215T080506Z.wacz"),
                                               QStringLiteral("alice-20261215T080506Z.warc.gz")}));
    EXPECT_TRUE(result.log.contains(words::waczPackaged(stem + QStringLiteral(".wacz"))))
        << result.log.join(u'\n').toStdString();
    expectPackage(stem, recordPath());
}

// An archive over a mebibyte (a 2 MiB picture inside an article): every member's hash and size
// in the package is that of the whole file.
TEST_F(WaczRunTest, AnArchiveOverAMebibyteIsHashedWhole) {
    settings.articlePictures = true;
    QByteArray picture("\x89PNG\r\n\x1a\n");
    std::mt19937 random(44);
    while (picture.size() < 2 << 20) picture += char(random());
    service.setFile("/alice/photo/big.png", picture);
    service.setUser(
        kUser,
        {{sample::SampleArticle{QStringLiteral("big"), QStringLiteral("大图"),
                                QStringLiteral("<p><img src=\"/alice/photo/big.png\"></p>")}},
         {}});
    const test::BackupResult result = backup();
    ASSERT_TRUE(result.summary.complete) << result.log.join(u'\n').toStdString();
    const QString stem = warcDir() + QStringLiteral("/alice-20261215T080506Z");
    ASSERT_GT(QFileInfo(stem + QStringLiteral(".warc.gz")).size(), 2 << 20);
    expectPackage(stem, recordPath());
}

// A backup that saves nothing new, and an album, still package their archives: the pages list
// holds the header line alone.
TEST_F(WaczRunTest, RunsThatSaveNoArticleListNoPages) {
    service.generate(kUser, 3, 2);
    ASSERT_TRUE(backup().summary.complete);
    const QDateTime later(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
    const test::BackupResult again = backup(later);
    ASSERT_TRUE(again.summary.complete) << again.log.join(u'\n').toStdString();
    ASSERT_EQ(again.summary.saved, 0);
    const QString none = dir() + QStringLiteral("/none.tsv");
    ASSERT_NO_FATAL_FAILURE(test::writeFile(none, {}));
    expectPackage(warcDir() + QStringLiteral("/alice-20261216T090000Z"), none);

    const QStringList before = filesIn(warcDir());
    ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
    const test::CliResult album = test::runCli(
        {QStringLiteral("album"), kUser, QStringLiteral("--dir"), dir(), QStringLiteral("--wacz")});
    ASSERT_EQ(album.exitCode, 0) << album.errors.toStdString();
    QStringList added;
    for (const QString& name : filesIn(warcDir()))
        if (!before.contains(name)) added.append(name);
    ASSERT_EQ(added.size(), 3) << added.join(u' ').toStdString();
    ASSERT_TRUE(added[1].endsWith(QLatin1String(".wacz")));
    expectPackage(warcDir() + u'/' + added[1].chopped(5), none);
}

// A package past the file-size limit: the run is incomplete and says so, no package or
// temporary file stays, the archive and its index do, and the resume point does not move. The
// limit lies halfway between the archive and the package of the same backup made elsewhere.
TEST_F(WaczRunTest, APackageThatCannotBeWrittenMakesTheRunIncompleteAndLeavesNoFile) {
    service.generate(kUser, 20, 0);
    QTemporaryDir measured;
    ASSERT_TRUE(measured.isValid());
    ASSERT_TRUE(test::writeCliSettings(measured.path(), service.baseUrl()));
    // List pages one at a time: both runs fetch the same ones, none cut off ahead of the walk.
    const auto backup = [](const QString& in) {
        return QStringList{QStringLiteral("backup"),      kUser,
                           QStringLiteral("--dir"),       in,
                           QStringLiteral("--lookahead"), QStringLiteral("1"),
                           QStringLiteral("--wacz")};
    };
    const test::CliResult whole = test::runCli(backup(measured.path()));
    ASSERT_EQ(whole.exitCode, 0) << whole.errors.toStdString();
    qint64 archive = 0, package = 0;
    for (const QFileInfo& file : QDir(warcDir(measured.path())).entryInfoList(QDir::Files)) {
        if (file.fileName().endsWith(QLatin1String(".warc.gz"))) archive = file.size();
        if (file.suffix() == u"wacz") package = file.size();
    }
    // Far more than two runs' archives differ by (their record ids and dates).
    ASSERT_GT(package - archive, 1000);

    ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
    const rlim_t limit = rlim_t((archive + package) / 2);
    const test::CliResult cli = test::runCli(backup(dir()), [limit] {
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    EXPECT_EQ(cli.exitCode, 1);
    EXPECT_EQ(cli.lines.size(), 20) << cli.errors.toStdString();
    static const QRegularExpression failed(QStringLiteral(
        "^>无法写入网页存档 .*alice-\\d{8}T\\d{6}Z\\.wacz: File too large，本次备份记为未完成。$"));
    EXPECT_EQ(cli.errorLines().filter(failed).size(), 1) << cli.errors.toStdString();
    EXPECT_TRUE(cli.errorLines().contains(words::failedResumePointKept()));
    EXPECT_EQ(storedResumePoint(kUser), QString());
    const QStringList left = filesIn(warcDir());
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    EXPECT_TRUE(left[0].endsWith(QLatin1String(".cdxj")));
    EXPECT_TRUE(left[1].endsWith(QLatin1String(".warc.gz")));
}

}  // namespace
