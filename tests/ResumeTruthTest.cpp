// SPDX-License-Identifier: GPL-3.0-or-later
// The resume point in config.ini and the record saved.tsv vouch only for what is true: no
// article is left behind while a run says complete, and none is saved twice.
#include <fcntl.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include "album/AlbumRun.h"
#include "archive/ArticlePage.h"
#include "archive/Commit.h"
#include "archive/FolderCheck.h"
#include "archive/IndexPage.h"
#include "archive/RecordFromIndex.h"
#include "archive/SavedRecord.h"
#include "backup/RepairRun.h"
#include "backup/ResumePoint.h"
#include "config/IniFile.h"
#include "support/Articles.h"
#include "support/Backups.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::articles;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

const QString kUser = QStringLiteral("alice");

class ResumeTruthTest : public test::ServiceTest {
protected:
    ResumeTruthTest()
        : ServiceTest(SampleService::Options{3, 3, SampleService::PastTheEnd::Empty}) {}

    test::BackupResult backup(const QString& user = kUser) {
        return test::runBackup(dir(), user, settings);
    }
    QString configPath() const { return dir() + QStringLiteral("/config.ini"); }
    QString articleUrl(const QString& id, const QString& user = kUser) const {
        return url(SampleService::articlePath(user, id));
    }
    QString userDir() const { return dir() + u'/' + kUser; }
};

// The record could not be written: the resume point stays where it was, so the next run fetches
// what the record lacks.
TEST(CommitOrder, TheResumePointMovesOnlyAfterTheRecord) {
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), kUser);
    ASSERT_TRUE(QDir(dir.path()).mkpath(kUser + QStringLiteral("/html")));
    SavedRecord record(dir.path() + QStringLiteral("/no such folder/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    CommitSteps steps;
    steps.record = &record;
    steps.addToRecord = [](SavedRecord& r) {
        r.add({QDateTime::currentDateTime(), QStringLiteral("http://h/alice/blog/item/1.html"),
               QStringLiteral("1 a.html"), QStringLiteral("1 a")});
    };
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
    EXPECT_TRUE(
        lines.contains(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/config.ini")));
}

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

// Addresses that differ only in their query are different articles.
TEST(SavedRecordQuery, TheQueryTellsArticlesApart) {
    QTemporaryDir dir;
    SavedRecord record(dir.filePath(QStringLiteral("saved.tsv")));
    ASSERT_TRUE(record.load().ok());
    for (int i = 1; i <= 3; ++i)
        record.add({QDateTime::currentDateTime(),
                    QStringLiteral("http://h/alice/blog/item.html?id=%1").arg(i),
                    QStringLiteral("%1 t.html").arg(i), QStringLiteral("%1 t").arg(i)});
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(record.size(), 3u);
    EXPECT_TRUE(record.contains(u"http://other/alice/blog/item.html?id=2"));
    EXPECT_FALSE(record.contains(u"http://h/alice/blog/item.html?id=4"));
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
    EXPECT_EQ(again.log.filter(QStringLiteral("已按索引页重建")).size(), 1);
    SavedRecord record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(record.size(), 5u);
    EXPECT_EQ(readAll(userDir() + QStringLiteral("/contents page.html")).count("<li>"), 5);
}

// Each row of the index page stands alone when the record is rebuilt from it: a row cut short
// takes nothing of the next, a row that names another article's page is not taken for it, and
// a page written at time 0 still has its date.
TEST(RecordFromIndex, EachRowStandsAlone) {
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), kUser);
    ASSERT_TRUE(QDir().mkpath(folder.htmlDir()));
    const auto page = [&](const QString& title) {
        const QString file = title + QStringLiteral(".html");
        test::writeFile(folder.htmlDir() + u'/' + file, articlePageBytes(title, u"<p>正文</p>"));
        return IndexRow{
            0, title, localURLFor(file),
            QStringLiteral("http://h/alice/blog/item/") + title.left(1) + QStringLiteral(".html")};
    };
    const IndexRow a = page(QStringLiteral("1 甲")), b = page(QStringLiteral("2 乙")),
                   c = page(QStringLiteral("3 丙"));
    IndexRow forged = a;
    forged.title = QStringLiteral("9 伪");
    forged.webURL = QStringLiteral("http://h/alice/blog/item/9.html");
    QByteArray cut = IndexPage::rows({&c, 1});
    cut.chop(qsizetype(strlen("丙</a></td></tr>\r\n")));
    const QByteArray index = IndexPage::head(kUser, QStringLiteral("2026/12/1")) +
                             IndexPage::rows({&forged, 1}) + IndexPage::rows({&a, 1}) + cut +
                             IndexPage::foot() +
                             IndexPage::head(kUser, QStringLiteral("2026/12/2")) +
                             IndexPage::rows({&b, 1}) + IndexPage::foot();
    ASSERT_NO_FATAL_FAILURE(test::writeFile(folder.indexPage(), index));
    const QByteArray bPath = QFile::encodeName(folder.htmlDir() + QStringLiteral("/2 乙.html"));
    const struct timespec epoch[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, bPath.constData(), epoch, 0), 0);

    SavedRecord record(folder.savedRecord());
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(addFromIndexPage(folder, record), 2);
    ASSERT_TRUE(record.save().ok());
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record.entry(0).address, a.webURL);
    EXPECT_EQ(record.entry(0).fileName, QStringLiteral("1 甲.html"));
    EXPECT_EQ(record.entry(1).address, b.webURL);
    EXPECT_EQ(record.entry(1).title, QStringLiteral("2 乙"));
    EXPECT_EQ(record.entry(1).at, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_TRUE(record.savedAt(1).isValid());
    EXPECT_FALSE(record.contains(forged.webURL));
    EXPECT_FALSE(record.contains(c.webURL));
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

// The point stored is the first link of page 0 that is neither pinned (shown on a later page
// too) nor dated by the record at or before the old point.
TEST(ResumePointChoice, IsTheNewestStandingArticle) {
    QTemporaryDir dir;
    SavedRecord record(dir.filePath(QStringLiteral("saved.tsv")));
    ASSERT_TRUE(record.load().ok());
    const QDateTime early(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    record.add(
        {early, QStringLiteral("http://h/u/blog/item/old.html"), QStringLiteral("o.html"), {}});
    record.add(
        {early, QStringLiteral("http://h/u/blog/item/point.html"), QStringLiteral("p.html"), {}});
    ASSERT_TRUE(record.save().ok());
    auto link = [](const char* id) {
        return QStringLiteral("http://h/u/blog/item/%1.html").arg(QLatin1String(id));
    };
    const auto all = [](const QString&) { return true; };

    struct Case {
        const char* name;
        QString stored;
        QList<ListedPage> pages;
        QString newest;
    } cases[] = {
        {"PinnedFirst",
         {},
         {{0, {link("pin"), link("n2"), link("n1")}, {}}, {1, {link("a")}, {link("pin")}}},
         link("n2")},
        {"OlderPinnedSavedBefore",
         link("point"),
         {{0, {link("old"), link("n1"), link("point")}, {}}},
         link("n1")},
        {"Plain", {}, {{0, {link("n2"), link("n1")}, {}}, {1, {}, {}}}, link("n2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumePoint point(c.stored, &record, [](const QString&) {});
        for (const ListedPage& page : c.pages) (void)point.onPage(page, all);
        EXPECT_EQ(point.newest(), c.newest);
    }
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

// An empty page in the middle of the list does not end the walk: the page after it decides.
TEST_F(ResumeTruthTest, AnEmptyPageInMidListDoesNotEndTheWalk) {
    service.setUser(kUser, {articles(9), {}});
    Fault empty{Fault::Kind::Body};
    empty.body = "<html><body>\r\n<div class=tit>list</div>\r\n</body></html>";
    service.setFault(SampleService::listPath(kUser, 1), empty);
    const test::BackupResult run = backup();
    EXPECT_TRUE(run.summary.complete);
    EXPECT_EQ(run.summary.saved, 6);  // pages 0 and 2; page 1 showed nothing

    // The album walks past an empty page the same way; a page without the album's frame fails.
    service.clearFaults();
    service.generate(QStringLiteral("pics"), 0, 9);
    Fault emptyAlbum{Fault::Kind::Body};
    emptyAlbum.body = "<html><body><script>var imgs=[\r\n];</script></body></html>";
    service.setFault(SampleService::albumPath(QStringLiteral("pics"), 1), emptyAlbum);
    test::RecordingSink sink;
    AlbumRun album(dir(), QStringLiteral("pics"), settings, sink);
    ASSERT_TRUE(album.prepare().ok());
    album.execute();
    EXPECT_TRUE(album.summary().complete);
    EXPECT_EQ(album.summary().saved, 6);

    Fault notAnAlbum{Fault::Kind::Body};
    notAnAlbum.body = "<html><body>maintenance</body></html>";
    service.setFault(SampleService::albumPath(QStringLiteral("pics"), 1), notAnAlbum);
    AlbumRun broken(dir(), QStringLiteral("pics"), settings, sink, true);
    ASSERT_TRUE(broken.prepare().ok());
    broken.execute();
    EXPECT_FALSE(broken.summary().complete);
}

}  // namespace
