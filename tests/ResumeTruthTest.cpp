// SPDX-License-Identifier: GPL-3.0-or-later
// The resume point in config.ini and the record saved.tsv vouch only for what is true: no
// article is left behind while a run says complete, and none is saved twice.
#include <QTemporaryDir>
#include <thread>

#include "album/AlbumRun.h"
#include "archive/ArticlePage.h"
#include "archive/FolderCheck.h"
#include "archive/IndexPage.h"
#include "archive/SavedRecord.h"
#include "backup/RepairRun.h"
#include "backup/ResumePoint.h"
#include "config/IniFile.h"
#include "support/Articles.h"
#include "support/BlogFixture.h"
#include "support/Entries.h"
#include "support/Printers.h"
#include "words/RecordLines.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::articles;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

using test::kUser;

class ResumeTruthTest : public test::BlogTest {
protected:
    ResumeTruthTest() : BlogTest(SampleService::Options{3, 3, SampleService::PastTheEnd::Empty}) {}
};

// A resume point counts only with the backup it belongs to; a deleted folder is backed up
// whole again.
TEST_F(ResumeTruthTest, APointWithoutItsFolderIsAFullBackup) {
    service.setUser(kUser, {articles(5), {}});
    ASSERT_TRUE(backup().summary.complete);
    ASSERT_TRUE(QDir(userDir()).removeRecursively());
    const test::BackupResult again = backup();
    EXPECT_TRUE(again.summary.complete);
    EXPECT_EQ(again.summary.saved, 5);
    EXPECT_EQ(again.log.filter(QStringLiteral("所属的备份，本次完整备份")).size(), 1);
    EXPECT_TRUE(verifyBackup(BackupFolder(dir(), kUser), false).whole());
}

// Alice and alice are one blog: one folder, one resume point, one record.
TEST_F(ResumeTruthTest, NamesThatDifferOnlyInCaseAreOneBlog) {
    service.setUser(QStringLiteral("Alice"), {articles(4), {}});
    ASSERT_TRUE(backup(QStringLiteral("Alice")).summary.complete);
    service.addNewArticles(QStringLiteral("Alice"),
                           {{QStringLiteral("n"), QStringLiteral("新"), {}}});
    const test::BackupResult lower = backup(QStringLiteral("alice"));
    EXPECT_TRUE(lower.summary.complete);
    EXPECT_EQ(lower.summary.saved, 1);
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/alice")));
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/Alice/html")).size(), 5);
}

// Alice/ and alice/ (left by older versions) would each hold part of one blog under one resume
// point: a run of any spelling refuses to start, naming both, and touches neither.
TEST_F(ResumeTruthTest, TwoFoldersThatDifferOnlyInCaseStopEveryRun) {
    service.generate(kUser, 3, 2);
    for (const char* name : {"Alice", "alice"})
        ASSERT_TRUE(QDir(dir()).mkpath(QString::fromLatin1(name) + QStringLiteral("/html")));
    const QString refusal = test::caseTwinRefusal(dir());
    test::RecordingSink sink;
    BackupRun backup(dir(), QStringLiteral("ALICE"), settings, sink);
    AlbumRun album(dir(), kUser, settings, sink);
    for (korvelin::Run* run : std::initializer_list<korvelin::Run*>{&backup, &album}) {
        const Outcome prepared = run->prepare();
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error().reason(), refusal);
    }
    EXPECT_EQ(service.requestCount(), 0u);
    for (const char* name : {"Alice", "alice"})
        EXPECT_EQ(QDir(dir() + u'/' + QString::fromLatin1(name))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("html")});
    EXPECT_EQ(BackupFolder::find(dir(), kUser).error().reason(), refusal);
}

// Two first backups of one blog under different spellings: the folder is made under a lock in
// the program folder, and the run that waited for it finds the folder the other one made.
TEST(UserFolderClaim, TheSecondSpellingWaitsForTheFirstAndUsesItsFolder) {
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    auto first = BackupFolder::claim(dir.path(), QStringLiteral("Alice"));
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->creating.has_value());
    EXPECT_FALSE(BackupFolder::claim(dir.path(), kUser, 0ms).ok());

    std::optional<Expected<FolderClaim>> second;
    std::thread racing([&] { second.emplace(BackupFolder::claim(dir.path(), kUser, 60s)); });
    ASSERT_TRUE(QDir().mkdir(first->folder.userDir()));
    first->creating.reset();
    racing.join();
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(second->ok()) << second->error().reason().toStdString();
    EXPECT_EQ((*second)->folder.userName(), QStringLiteral("Alice"));
    EXPECT_FALSE((*second)->creating.has_value());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Alice")});
}

// Without saved.tsv the index page still knows each article: verify says so, and a repair
// lists them again.
TEST_F(ResumeTruthTest, ALostRecordIsReportedAndRepairedFromTheIndexPage) {
    service.setUser(kUser, {articles(5), {}});
    ASSERT_TRUE(backup().summary.complete);
    ASSERT_TRUE(QFile::remove(userDir() + QStringLiteral("/saved.tsv")));
    const VerifyReport report = verifyBackup(BackupFolder(dir(), kUser), false);
    EXPECT_EQ(report.damage.size(), 5u);
    ASSERT_FALSE(report.damage.empty());
    EXPECT_EQ(report.damage[0].kind, Damage::Kind::RecordMissing);

    test::RecordingSink sink;
    service.clearRequests();
    RepairRun repair(dir(), kUser, settings, report.damage, sink);
    ASSERT_TRUE(repair.prepare().ok());
    repair.execute();
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_TRUE(verifyBackup(BackupFolder(dir(), kUser), false).whole());
    SavedRecord record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(record.size(), 5u);
    EXPECT_EQ(readAll(userDir() + QStringLiteral("/contents page.html")).count("<li>"), 5);
}

// A record left empty (a crash as it was first written) comes back from the index page as a
// deleted one does, so the contents page lists every article again.
TEST_F(ResumeTruthTest, AnEmptyRecordIsRebuiltFromTheIndexPage) {
    service.setUser(kUser, {articles(5), {}});
    ASSERT_TRUE(backup().summary.complete);
    ASSERT_TRUE(QFile(userDir() + QStringLiteral("/saved.tsv")).resize(0));
    const test::BackupResult again = backup();
    EXPECT_TRUE(again.summary.complete);
    EXPECT_EQ(
        again.log.filter(words::recordRebuilt(userDir() + QStringLiteral("/saved.tsv"))).size(), 1);
    SavedRecord record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(record.size(), 5u);
    EXPECT_EQ(readAll(userDir() + QStringLiteral("/contents page.html")).count("<li>"), 5);
}

// A page the record names that is gone is fetched again into its own file by the next backup,
// the resume point's and one behind it that the walk does not reach alike, also when the record
// itself was lost and rebuilt from the index page: the folder is whole after the backup alone.
TEST_F(ResumeTruthTest, PagesTheRecordNamesThatAreGoneAreFetchedAgain) {
    for (const bool recordLost : {false, true}) {
        SCOPED_TRACE(recordLost ? "record rebuilt from the index page" : "record kept");
        ASSERT_TRUE(QDir(userDir()).removeRecursively());
        QFile::remove(configPath());
        service.setUser(kUser, {articles(8), {}});
        ASSERT_TRUE(backup().summary.complete);
        // a8 is the resume point, first on page 0; a2 stands on the last list page.
        std::map<QString, QByteArray> gone;
        for (const char* name : {"1 标题a8.html", "7 标题a2.html"}) {
            const QString path = htmlDir() + u'/' + QString::fromUtf8(name);
            gone[path] = readAll(path);
            ASSERT_TRUE(QFile::remove(path));
        }
        if (recordLost) {
            ASSERT_TRUE(QFile::remove(recordPath()));
        }
        service.clearRequests();
        const test::BackupResult again = backup();
        EXPECT_TRUE(again.summary.complete) << again.log.join(u'\n').toStdString();
        EXPECT_EQ(requestsUnder("/blog/item/"), 2);
        for (const auto& [path, bytes] : gone) {
            EXPECT_EQ(readAll(path), bytes) << path.toStdString();
        }
        EXPECT_EQ(filesIn(htmlDir()).size(), 8);
        const VerifyReport check = verifyBackup(BackupFolder(dir(), kUser), false);
        EXPECT_TRUE(check.whole())
            << (check.damage.empty() ? std::string() : check.damage[0].line.toStdString());
    }
}

// A service that repeats its last list page past the end shows an ordinary resume point again on
// the next page: that is no pinned article, and nothing is saved twice.
TEST(ResumeRepeat, AnOrdinaryPointOnARepeatedLastPageIsNotPinned) {
    SampleService service(SampleService::Options{10, 10, SampleService::PastTheEnd::RepeatLast});
    ASSERT_TRUE(service.start());
    QTemporaryDir dir;
    Settings settings;
    settings.blogHost = settings.photoHost = service.baseUrl();
    service.generate(QStringLiteral("bob"), 5, 0);
    ASSERT_TRUE(test::runBackup(dir.path(), QStringLiteral("bob"), settings).summary.complete);
    ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/bob/saved.tsv")));
    service.clearRequests();
    const test::BackupResult again = test::runBackup(dir.path(), QStringLiteral("bob"), settings);
    EXPECT_TRUE(again.summary.complete);
    EXPECT_EQ(again.summary.saved, 0);
    EXPECT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(filesIn(dir.path() + QStringLiteral("/bob/html")).size(), 5);
}

// Without config.ini every article is fetched again and every saved page stays as it is; a
// backup interrupted then still skips what the record holds.
TEST_F(ResumeTruthTest, WithoutConfigIniEverythingIsFetchedAgainAndNothingOverwritten) {
    service.setUser(kUser, {articles(5), {}});
    ASSERT_TRUE(backup().summary.complete);
    std::map<QString, QByteArray> pages;
    for (const QString& name : filesIn(userDir() + QStringLiteral("/html")))
        pages[name] = readAll(userDir() + QStringLiteral("/html/") + name);
    ASSERT_TRUE(QFile::remove(configPath()));
    service.clearRequests();
    const test::BackupResult again = backup();
    EXPECT_TRUE(again.summary.complete);
    EXPECT_EQ(requestsUnder("/blog/item/"), 5);
    for (const auto& [name, bytes] : pages)
        EXPECT_EQ(readAll(userDir() + QStringLiteral("/html/") + name), bytes)
            << name.toStdString();
    EXPECT_EQ(filesIn(userDir() + QStringLiteral("/html")).size(), 5);

    // The section is back (written once page 0 answered): a backup with a failure keeps the
    // record in charge.
    ASSERT_TRUE(ini::writeValue(configPath(), kUser, u"lastURL", QString()).ok());
    service.clearRequests();
    EXPECT_TRUE(backup().summary.complete);
    EXPECT_EQ(requestsUnder("/blog/item/"), 0);
}

// A page that shows nothing followed by one with articles is a hole: what stood on it is not
// known. The run saves what it found, is not complete, names the page at its end and keeps the
// resume point, so the next backup walks through the hole again and finds what it missed.
TEST_F(ResumeTruthTest, AHoleInTheListIsNotCompleteAndIsWalkedAgain) {
    Fault listFrameOnly{Fault::Kind::Body};
    listFrameOnly.body = "<html><body>\r\n<div class=tit>list</div>\r\n</body></html>";
    struct Case {
        const char* name;
        bool earlierBackup;  // a complete backup of the 9 oldest stored a point before
        int newArticles;     // then, 3 a page, page 1 shows nothing
        int savedAroundTheHole;
    } cases[] = {{"FirstBackup", false, 9, 6},
                 {"AboveAStoredPoint", true, 9, 6},
                 {"RightAboveAStoredPoint", true, 6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(userDir()).removeRecursively());
        QFile::remove(configPath());
        service.clearFaults();
        service.setUser(kUser, {articles(9, QStringLiteral("old")), {}});
        if (c.earlierBackup) {
            ASSERT_TRUE(backup().summary.complete);
        }
        const QString pointBefore = storedResumePoint(kUser);
        QList<SampleArticle> list = articles(c.newArticles);
        if (c.earlierBackup) list += articles(9, QStringLiteral("old"));
        service.setUser(kUser, {list, {}});
        service.setFault(SampleService::listPath(kUser, 1), listFrameOnly);

        const test::BackupResult run = backup();
        EXPECT_FALSE(run.summary.complete);
        EXPECT_EQ(run.summary.saved, c.savedAroundTheHole);
        EXPECT_EQ(storedResumePoint(kUser), pointBefore);
        ASSERT_GE(run.log.size(), 2);
        const QString holeLine = run.log[run.log.size() - 2];  // just before the closing line
        EXPECT_TRUE(holeLine.contains(url(SampleService::listPath(kUser, 1))))
            << holeLine.toStdString();
        EXPECT_TRUE(run.log.back().startsWith(QStringLiteral(">备份未完成")));

        service.clearFaults();
        const test::BackupResult healed = backup();
        EXPECT_TRUE(healed.summary.complete);
        EXPECT_EQ(healed.summary.saved, 3);
        EXPECT_EQ(filesIn(userDir() + QStringLiteral("/html")).size(),
                  c.newArticles + (c.earlierBackup ? 9 : 0));
        EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a%1").arg(c.newArticles)));
    }
}

// The album's pages follow the same rule; a page without the album's frame fails.
TEST_F(ResumeTruthTest, AHoleInTheAlbumIsNotComplete) {
    service.generate(QStringLiteral("pics"), 0, 9);
    Fault emptyAlbum{Fault::Kind::Body};
    emptyAlbum.body = "<html><body><script>var imgs=[\r\n];</script></body></html>";
    service.setFault(SampleService::albumPath(QStringLiteral("pics"), 1), emptyAlbum);
    test::RecordingSink sink;
    AlbumRun album(dir(), QStringLiteral("pics"), settings, sink);
    ASSERT_TRUE(album.prepare().ok());
    album.execute();
    EXPECT_FALSE(album.summary().complete);
    EXPECT_EQ(album.summary().saved, 6);
    EXPECT_TRUE(sink.lines().join(u'\n').contains(
        url(SampleService::albumPath(QStringLiteral("pics"), 1))));

    Fault notAnAlbum{Fault::Kind::Body};
    notAnAlbum.body = "<html><body>maintenance</body></html>";
    service.setFault(SampleService::albumPath(QStringLiteral("pics"), 1), notAnAlbum);
    AlbumRun broken(dir(), QStringLiteral("pics"), settings, sink, true);
    ASSERT_TRUE(broken.prepare().ok());
    broken.execute();
    EXPECT_FALSE(broken.summary().complete);

    service.clearFaults();
    AlbumRun healed(dir(), QStringLiteral("pics"), settings, sink);
    ASSERT_TRUE(healed.prepare().ok());
    healed.execute();
    EXPECT_TRUE(healed.summary().complete);
    EXPECT_EQ(healed.summary().saved, 3);
}

// The stored point tells where the walk may end, never which links it has read to skip: links
// the record lacks that stand behind the point on its page, or on the page read to tell whether
// it is pinned, are fetched, in the run that reads them.
TEST_F(ResumeTruthTest, LinksTheRecordLacksBehindThePointAreFetched) {
    auto withIds = [](std::initializer_list<const char*> ids) {
        QList<SampleArticle> list;
        for (const char* id : ids) list.append(test::article(QString::fromLatin1(id)));
        return list;
    };
    struct Case {
        const char* name;
        QList<SampleArticle> list;  // after a5 … a1 were backed up, a5 stored as the point
        int saved;
    } cases[] = {
        {"OrderedByLastEdit", withIds({"a5", "b2", "b1", "a4", "a3", "a2", "a1"}), 2},
        {"BeforeAndBehind", withIds({"b3", "a5", "b2", "a4", "a3", "a2", "a1"}), 2},
        {"OnTheNextPageToo", withIds({"a5", "b2", "a4", "b1", "a3", "a2", "a1"}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(userDir()).removeRecursively());
        QFile::remove(configPath());
        service.setUser(kUser, {articles(5), {}});
        ASSERT_TRUE(backup().summary.complete);
        ASSERT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a5")));
        service.setUser(kUser, {c.list, {}});

        const test::BackupResult run = backup();
        EXPECT_TRUE(run.summary.complete);
        EXPECT_EQ(run.summary.saved, c.saved);
        EXPECT_EQ(filesIn(userDir() + QStringLiteral("/html")).size(), 5 + c.saved);
        service.clearRequests();
        EXPECT_EQ(backup().summary.saved, 0);  // nothing left behind for a later run
    }
}

// One empty answer for page 0 does not erase the point of a blog the record holds articles of:
// the next backup still ends where it should. An empty blog with an empty record stores none.
TEST_F(ResumeTruthTest, AnEmptyFirstPageKeepsThePointOfABlogWithArticles) {
    service.setUser(kUser, {articles(5), {}});
    ASSERT_TRUE(backup().summary.complete);
    const QString point = storedResumePoint(kUser);
    Fault listFrameOnly{Fault::Kind::Body};
    listFrameOnly.body = "<html><body>\r\n<div class=tit>list</div>\r\n</body></html>";
    service.setFault(SampleService::listPath(kUser, 0), listFrameOnly);
    service.setFault(SampleService::listPath(kUser, 1), listFrameOnly);
    const test::BackupResult glitch = backup();
    EXPECT_TRUE(glitch.summary.complete);
    EXPECT_EQ(glitch.summary.saved, 0);
    EXPECT_EQ(storedResumePoint(kUser), point);

    service.clearFaults();
    service.clearRequests();
    EXPECT_TRUE(backup().summary.complete);
    EXPECT_EQ(requestsUnder("/blog/index/"), 1);  // page 0 shows the point first

    service.setUser(QStringLiteral("empty"), {{}, {}});
    EXPECT_TRUE(backup(QStringLiteral("empty")).summary.complete);
    EXPECT_EQ(storedResumePoint(QStringLiteral("empty")), QString());
}

}  // namespace
