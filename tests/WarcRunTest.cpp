// SPDX-License-Identifier: GPL-3.0-or-later
// Runs with Warc on: one archive per run in {user}/warc, whole when the run is stopped, read by
// an independent reader, and a failed archive keeps the run from vouching for more.
#include <sys/resource.h>

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <future>
#include <random>

#include "album/AlbumRun.h"
#include "archive/ArticlePictures.h"
#include "config/IniFile.h"
#include "config/Settings.h"
#include "http/HttpClient.h"
#include "service/ServiceAddress.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/HeldArticles.h"
#include "support/Printers.h"
#include "support/SiteFiles.h"
#include "support/WarcRead.h"
#include "warc/WarcRecord.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

using namespace korvelin;
using namespace korvelin::test::warcread;
using namespace std::chrono_literals;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::RecordingSink;

namespace {

using test::kUser;

class WarcRunTest : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        settings.warc = true;
    }
    QString warcDir() const { return dir() + u'/' + kUser + QStringLiteral("/warc"); }
    // The archive files in warc/ (and nothing else may be there).
    QStringList warcFiles() const { return filesIn(warcDir()); }
    QString onlyWarc() const {
        const QStringList files = warcFiles();
        EXPECT_EQ(files.size(), 2) << files.join(u' ').toStdString();
        for (const QString& name : files)
            if (name.endsWith(QLatin1String(".warc.gz"))) return warcDir() + u'/' + name;
        return {};
    }
    // The 200 answers of the archive by address; each address once.
    static QMap<QString, QByteArray> payloads(const std::vector<ReadRecord>& records) {
        QMap<QString, QByteArray> byAddress;
        for (const ReadRecord& r : ofType(records, "response")) {
            if (!r.httpHead().startsWith("HTTP/1.1 200")) continue;
            const QString address = QString::fromUtf8(r["WARC-Target-URI"]);
            EXPECT_FALSE(byAddress.contains(address)) << address.toStdString();
            byAddress[address] = r.payload();
        }
        return byAddress;
    }
    // What the service serves at `address` now, fetched apart from any run.
    QByteArray served(const QString& address) {
        HttpClient http({5, 5, 10, 300, Settings::kServiceUserAgent});
        auto got = http.get(address);
        EXPECT_TRUE(got) << address.toStdString();
        return got ? got->body : QByteArray();
    }
};

// A backup with Warc on leaves one archive and its index named after the run's start, no
// temporary file, and every article as the service sent it — checked by warcio as well.
TEST_F(WarcRunTest, ABackupKeepsOneArchiveThatAnIndependentReaderAccepts) {
    service.generate(kUser, 25, 0);
    const test::BackupResult result = backup();
    ASSERT_TRUE(result.summary.complete) << result.log.join(u'\n').toStdString();
    ASSERT_EQ(result.links.size(), 25u);
    // Started 16:05:06 at UTC+8.
    EXPECT_EQ(warcFiles(), (QStringList{QStringLiteral("alice-20261215T080506Z.cdxj"),
                                        QStringLiteral("alice-20261215T080506Z.warc.gz")}));
    const QString archive = onlyWarc();
    EXPECT_TRUE(result.log.contains(
        words::warcWritten(archive, archive.chopped(8) + QStringLiteral(".cdxj"))));

    const std::vector<ReadRecord> records = readWarc(archive);
    expectSound(records);
    EXPECT_EQ(records[0].block, "software: Korvelin/" KORVELIN_VERSION
                                "\r\nformat: WARC File Format 1.1\r\n"
                                "hosts: " +
                                    service.baseUrl().toUtf8() +
                                    "\r\nuser: alice\r\nrun: backup\r\n");
    const QMap<QString, QByteArray> kept = payloads(records);
    QByteArray expected;
    for (const ArticleEntry& row : result.links) {
        const QByteArray bytes = served(row.address);
        EXPECT_EQ(kept.value(row.address), bytes) << row.address.toStdString();
        expected += row.address.toUtf8() + '\t' +
                    warc::base32(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)) + '\t' +
                    QByteArray::number(bytes.size()) + '\n';
    }
    EXPECT_TRUE(kept.contains(url(sample::SampleService::listPath(kUser, 0))));
    // One index line per response, sorted.
    const QByteArrayList lines =
        readAll(archive.chopped(8) + QStringLiteral(".cdxj")).split('\n').mid(0, -1);
    EXPECT_EQ(lines.size() - 1, qsizetype(ofType(records, "response").size()));
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end() - 1));

    // The independent reader: warcio, from npm (skipped without node and npm).
    const QString tsv = dir() + QStringLiteral("/expected.tsv");
    ASSERT_NO_FATAL_FAILURE(test::writeFile(tsv, expected));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("bash"),
                {QStringLiteral(KORVELIN_SOURCE_DIR "/tests/warc/check-warc.sh"),
                 QStringLiteral(KORVELIN_WARCIO_CACHE), archive, tsv});
    ASSERT_TRUE(check.waitForFinished(110'000));
    const QString output = QString::fromUtf8(check.readAll());
    if (check.exitCode() == 77) GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
}

// A run stopped halfway still closes its archive: every record whole, every article saved
// there too, and the resume point stays.
TEST_F(WarcRunTest, AStoppedRunLeavesAWholeArchiveOfWhatItFetched) {
    service.generate(kUser, 60, 0);
    settings.jobs = 2;
    // Five articles answered, then both download slots held: the stop comes mid-run, after
    // those five were saved, whatever the machine's speed.
    test::HeldArticles held(service, 5);
    RecordingSink sink;
    BackupRun run(dir(), kUser, settings, sink);
    std::vector<ArticleEntry> saved;
    run.onSaved([&saved](const ArticleEntry& entry) { saved.push_back(entry); });
    ASSERT_TRUE(run.prepare());
    auto done = std::async(std::launch::async, [&] { run.execute(); });
    for (int i = 0; i < 3000 && held.holding() < 2; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(held.holding(), 2);
    run.stop();
    ASSERT_EQ(done.wait_for(30s), std::future_status::ready);
    held.release();
    ASSERT_TRUE(run.summary().stopped);
    ASSERT_GE(saved.size(), 5u);
    ASSERT_LT(saved.size(), 60u);

    const std::vector<ReadRecord> records = readWarc(onlyWarc());
    expectSound(records);
    const QMap<QString, QByteArray> kept = payloads(records);
    for (const ArticleEntry& row : saved)
        EXPECT_EQ(kept.value(row.address), served(row.address)) << row.address.toStdString();
    EXPECT_EQ(storedResumePoint(kUser), QString());
}

// Of a blog the service does not have nothing stays, no archive either.
TEST_F(WarcRunTest, ABlogThatIsNotThereLeavesNoArchive) {
    RecordingSink sink;
    BackupRun run(dir(), QStringLiteral("nobody"), settings, sink);
    ASSERT_TRUE(run.prepare());
    run.execute();
    EXPECT_FALSE(run.summary().complete);
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/nobody")));
}

// An album with --warc keeps every picture as the service sent it.
TEST_F(WarcRunTest, AnAlbumKeepsEveryPicture) {
    service.generate(kUser, 0, 4);
    ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
    const test::CliResult cli = test::runCli(
        {QStringLiteral("album"), kUser, QStringLiteral("--dir"), dir(), QStringLiteral("--warc")});
    ASSERT_EQ(cli.exitCode, 0) << cli.errors.toStdString();
    const std::vector<ReadRecord> records = readWarc(onlyWarc());
    expectSound(records);
    EXPECT_TRUE(records[0].block.endsWith("run: album\r\n"));
    const QMap<QString, QByteArray> kept = payloads(records);
    const QStringList links = service.user(kUser).albumLinks;
    ASSERT_EQ(links.size(), 4);
    for (const QString& link : links) {
        const QString tail = service::pictureTail(service.baseUrl() + link);
        const QByteArray bytes =
            service.file(service::pictureAddress({}, kUser, tail).toStdString());
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(kept.value(service::pictureAddress(service.baseUrl(), kUser, tail)), bytes);
    }
}

// Anything at the archive's name, a dangling link too, passes the archive to the next name; the
// link stays as it was.
TEST_F(WarcRunTest, ADanglingLinkAtTheArchivesNameIsLeftAlone) {
    service.generate(kUser, 3, 0);
    ASSERT_TRUE(QDir().mkpath(warcDir()));
    const QString taken = warcDir() + QStringLiteral("/alice-20261215T080506Z.warc.gz");
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), taken));
    const test::BackupResult result = backup();
    EXPECT_TRUE(result.summary.complete) << result.log.join(u'\n').toStdString();
    EXPECT_EQ(warcFiles(), (QStringList{QStringLiteral("alice-20261215T080506Z-1.cdxj"),
                                        QStringLiteral("alice-20261215T080506Z-1.warc.gz")}));
    expectSound(readWarc(onlyWarc()));
    EXPECT_EQ(QFileInfo(taken).symLinkTarget(), warcDir() + QStringLiteral("/nowhere"));
}

// List links with line breaks in them: cleaned as a browser would, so the article is fetched;
// a link that still names nothing fails, and its record in the archive stays whole.
TEST_F(WarcRunTest, LineBreaksInALinkNeitherLoseTheArticleNorBreakTheArchive) {
    const auto address = [&](const char* id) {
        return service.baseUrl() + QString::fromStdString(sample::SampleService::articlePath(
                                       kUser, QString::fromLatin1(id)));
    };
    sample::SampleUser site;
    site.articles = {
        {QStringLiteral("a"), QStringLiteral("甲"), {}, address("a") + QStringLiteral("\r\n")},
        {QStringLiteral("b"),
         QStringLiteral("乙"),
         {},
         QStringLiteral("\t") + address("b").insert(10, u'\n')},
        {QStringLiteral("c"),
         QStringLiteral("丙"),
         {},
         address("c") + QStringLiteral("\r\nWARC-Type: response\r\n")}};
    service.setUser(kUser, site);
    const test::BackupResult result = backup();
    EXPECT_EQ(result.summary.saved, 2) << result.log.join(u'\n').toStdString();
    EXPECT_EQ(result.summary.failed, 1);
    EXPECT_FALSE(result.summary.complete);

    const std::vector<ReadRecord> records = readWarc(onlyWarc());
    expectSound(records);
    const QMap<QString, QByteArray> kept = payloads(records);
    EXPECT_EQ(kept.value(address("a")), served(address("a")));
    EXPECT_EQ(kept.value(address("b")), served(address("b")));
    QList<QByteArray> failed;
    for (const ReadRecord& r : records) {
        const QByteArray uri = r["WARC-Target-URI"];
        EXPECT_FALSE(std::any_of(uri.begin(), uri.end(), [](char c) { return uchar(c) <= 0x20; }))
            << uri.toStdString();
        if (r.type() == "metadata") failed << uri;
    }
    EXPECT_EQ(failed, QList<QByteArray>{address("c").toUtf8() + "WARC-Type:%20response"});
}

// An archive that cannot be written whole (here: past the file-size limit) makes the backup
// incomplete and says so; the articles are saved, the resume point stays, and what the archive
// holds is still whole. A stale temporary file of an earlier backup goes; the album's stays.
TEST_F(WarcRunTest, AFailedArchiveMakesTheRunIncompleteAndKeepsTheResumePoint) {
    service.generate(kUser, 20, 0);
    ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
    ASSERT_TRUE(QDir().mkpath(warcDir()));
    const QString stale = warcDir() + QStringLiteral("/.korvelin-backup-0ld.part");
    const QString albums = warcDir() + QStringLiteral("/.korvelin-album-runn1ng.part");
    for (const QString& path : {stale, albums}) {
        ASSERT_NO_FATAL_FAILURE(test::writeFile(path, {}));
    }
    const test::CliResult cli = test::runCli(
        {QStringLiteral("backup"), kUser, QStringLiteral("--dir"), dir(), QStringLiteral("--warc")},
        [] {
            const rlimit limit{20 * 1024, 20 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(cli.exitCode, 1);
    EXPECT_EQ(cli.lines.size(), 20) << cli.errors.toStdString();
    static const QRegularExpression failed(
        QStringLiteral("^>无法写入网页存档 .*File too large，本次备份记为未完成。$"));
    EXPECT_EQ(cli.errorLines().filter(failed).size(), 1) << cli.errors.toStdString();
    EXPECT_TRUE(cli.errorLines().contains(words::failedResumePointKept()));
    EXPECT_EQ(storedResumePoint(kUser), QString());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(albums));
    QFile::remove(albums);
    const std::vector<ReadRecord> records = readWarc(onlyWarc());
    expectSound(records);
    EXPECT_LT(ofType(records, "response").size(), 21u);
}

// A picture's answer streams into the archive from its file: when the file-size limit runs out
// inside it, the picture's request goes with it, and every request the archive holds has its
// answer. The limit lets the picture's own file (1 MiB) through, not its answer in the archive
// after the pages before it.
TEST_F(WarcRunTest, AnAnswerCutByAFullDiskTakesItsRequestWithIt) {
    QByteArray picture("\x89PNG\r\n\x1a\n");
    std::mt19937 random(44);
    while (picture.size() < 1 << 20) picture += char(random());
    service.setFile("/alice/photo/big.png", picture);
    service.setUser(
        kUser,
        {{sample::SampleArticle{QStringLiteral("big"), QStringLiteral("大图"),
                                QStringLiteral("<p><img src=\"/alice/photo/big.png\"></p>")}},
         {}});
    ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
    const test::CliResult cli =
        test::runCli({QStringLiteral("backup"), kUser, QStringLiteral("--dir"), dir(),
                      QStringLiteral("--warc"), QStringLiteral("--with-pictures")},
                     [] {
                         const rlimit limit{(1 << 20) + 2048, (1 << 20) + 2048};
                         ::setrlimit(RLIMIT_FSIZE, &limit);
                     });
    EXPECT_EQ(cli.exitCode, 1);
    ASSERT_EQ(cli.lines, QStringList{QStringLiteral("1 大图")}) << cli.errors.toStdString();
    ASSERT_EQ(readAll(htmlDir() + QStringLiteral("/pictures/") +
                      pictureFileName(url("/alice/photo/big.png"))),
              picture);
    static const QRegularExpression failed(
        QStringLiteral("^>无法写入网页存档 .*File too large，本次备份记为未完成。$"));
    EXPECT_EQ(cli.errorLines().filter(failed).size(), 1) << cli.errors.toStdString();
    const std::vector<ReadRecord> records = readWarc(onlyWarc());
    expectSound(records);
    for (const ReadRecord& r : records)
        EXPECT_FALSE(r["WARC-Target-URI"].endsWith("big.png")) << r.type().constData();
}

}  // namespace
