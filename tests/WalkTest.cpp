// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "album/AlbumRun.h"
#include "backup/BackupRun.h"
#include "config/IniFile.h"
#include "support/Articles.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::article;
using korvelin::test::articles;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::RecordingSink;
using namespace std::chrono_literals;

namespace {

using test::kUser;

// Three articles per list page; pages past the end as the test's parameter says.
class WalkTest : public test::BlogTest {
protected:
    explicit WalkTest(SampleService::PastTheEnd end = SampleService::PastTheEnd::Empty)
        : BlogTest(SampleService::Options{3, 3, end}) {}

    void SetUp() override {
        BlogTest::SetUp();
        settings.jobs = 4;
    }

    using Result = test::BackupResult;
    Result backup(const QString& appDir = {}, const Settings* with = nullptr) {
        return test::runBackup(appDir.isEmpty() ? dir() : appDir, kUser, with ? *with : settings,
                               QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    }

    void storeResumePoint(const QString& value) {
        ASSERT_TRUE(ini::writeValue(configPath(), kUser, u"lastURL", value).ok());
    }
    QString htmlDir(const QString& appDir = {}) const {
        return (appDir.isEmpty() ? dir() : appDir) + QStringLiteral("/alice/html");
    }
    QStringList webUrls(const std::vector<ArticleEntry>& links) const {
        QStringList out;
        for (const auto& l : links) out.append(l.address);
        return out;
    }
    QStringList urlsOf(const QStringList& ids) const {
        QStringList out;
        for (const QString& id : ids) out.append(articleUrl(id));
        return out;
    }
};

// --- The end of the walk -------------------------------------------------------------------

class PinnedTest : public WalkTest,
                   public ::testing::WithParamInterface<SampleService::PastTheEnd> {
protected:
    PinnedTest() : WalkTest(GetParam()) {}
};

TEST_P(PinnedTest, APinnedFirstArticleDoesNotEndTheWalk) {
    // Every page shows the pinned article first, then two articles of its own.
    QList<SampleArticle> list;
    const QList<SampleArticle> own = articles(5);
    for (int i = 0; i < own.size(); i += 2)
        list += QList<SampleArticle>{article(QStringLiteral("pin"))} + own.mid(i, 2);
    service.setUser(kUser, {list, {}});

    const Result r = backup();
    EXPECT_TRUE(r.summary.complete);
    EXPECT_EQ(webUrls(r.links),
              urlsOf({QStringLiteral("pin"), QStringLiteral("a5"), QStringLiteral("a4"),
                      QStringLiteral("a3"), QStringLiteral("a2"), QStringLiteral("a1")}));
    EXPECT_EQ(filesIn(htmlDir()).size(), 6);
    EXPECT_EQ(requestsOf(SampleService::articlePath(kUser, QStringLiteral("pin"))), 1);
    EXPECT_GE(requestsUnder("/blog/index/"), 4);  // pages 0-2, and page 3 ends it
}

INSTANTIATE_TEST_SUITE_P(PastTheEnd, PinnedTest,
                         ::testing::Values(SampleService::PastTheEnd::Empty,
                                           SampleService::PastTheEnd::RepeatLast));

// A blog whose oldest article is pinned: it stands first on every list page.
struct PinnedBlog {
    const char* name;
    int articles;  // a1 (pinned) … a{articles}
    SampleService::PastTheEnd end;
};

void PrintTo(const PinnedBlog& blog, std::ostream* os) {
    *os << blog.name;
}

class PinnedResumeTest : public WalkTest, public ::testing::WithParamInterface<PinnedBlog> {
protected:
    PinnedResumeTest() : WalkTest(GetParam().end) {}

    // Saves `ids`, newest first, as the service's newest articles and backs up.
    Result post(const QStringList& ids) {
        QList<SampleArticle> fresh;
        for (const QString& id : ids) fresh.append(article(id));
        service.addNewArticles(kUser, fresh);
        return backup();
    }
};

TEST_P(PinnedResumeTest, ArticlesPostedUnderAPinnedOneAreSavedByTheNextBackups) {
    sample::SampleUser blog{articles(GetParam().articles), {}};
    blog.pinnedId = QStringLiteral("a1");
    service.setUser(kUser, blog);
    const Result first = backup();
    ASSERT_TRUE(first.summary.complete);
    EXPECT_EQ(first.summary.saved, GetParam().articles);

    const Result two = post({QStringLiteral("n2"), QStringLiteral("n1")});
    EXPECT_TRUE(two.summary.complete);
    EXPECT_EQ(webUrls(two.links), urlsOf({QStringLiteral("n2"), QStringLiteral("n1")}));
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("n2")));

    service.clearRequests();
    const Result none = backup();
    EXPECT_TRUE(none.summary.complete);
    EXPECT_EQ(none.summary.saved, 0);
    EXPECT_EQ(service.requests().size(), 1u);  // list page 0 only

    const Result one = post({QStringLiteral("n3")});
    EXPECT_TRUE(one.summary.complete);
    EXPECT_EQ(webUrls(one.links), urlsOf({QStringLiteral("n3")}));
    EXPECT_EQ(filesIn(htmlDir()).size(), GetParam().articles + 3);
}

TEST_F(WalkTest, APinnedArticleStoredAsTheResumePointByAnOlderVersionIsWalkedPast) {
    sample::SampleUser blog{articles(7), {}};
    blog.pinnedId = QStringLiteral("a1");
    service.setUser(kUser, blog);
    ASSERT_TRUE(backup().summary.complete);
    storeResumePoint(articleUrl(QStringLiteral("a1")));

    service.addNewArticles(kUser, {article(QStringLiteral("n1"))});
    const Result r = backup();
    EXPECT_TRUE(r.summary.complete);
    EXPECT_EQ(webUrls(r.links), urlsOf({QStringLiteral("n1")}));
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("n1")));
}

// Without saved.tsv (deleted, or a folder older than it) nothing dates the pinned article, so the
// page after the resume point tells: a pinned article stands on it again.
TEST_F(WalkTest, WithoutTheRecordAPinnedResumePointIsToldByTheNextPage) {
    sample::SampleUser blog{articles(7), {}};
    blog.pinnedId = QStringLiteral("a1");
    service.setUser(kUser, blog);
    ASSERT_TRUE(backup().summary.complete);
    ASSERT_TRUE(QFile::remove(dir() + QStringLiteral("/alice/saved.tsv")));
    storeResumePoint(articleUrl(QStringLiteral("a1")));  // as an older version stored it

    service.addNewArticles(kUser, {article(QStringLiteral("n1"))});
    const Result r = backup();
    EXPECT_TRUE(r.summary.complete);
    EXPECT_TRUE(webUrls(r.links).contains(articleUrl(QStringLiteral("n1"))));
    EXPECT_TRUE(r.log.contains(words::resumePointPinned(articleUrl(QStringLiteral("a1")))));
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("n1")));

    // A pinned article posted since, stored as the resume point while the walk ended on page 0.
    sample::SampleUser pinnedAnew{QList<SampleArticle>{article(QStringLiteral("x"))} +
                                      QList<SampleArticle>{article(QStringLiteral("n1"))} +
                                      articles(7),
                                  {}};
    pinnedAnew.pinnedId = QStringLiteral("x");
    service.setUser(kUser, pinnedAnew);
    ASSERT_TRUE(backup().summary.complete);
    ASSERT_TRUE(QFile::remove(dir() + QStringLiteral("/alice/saved.tsv")));
    service.addNewArticles(kUser, {article(QStringLiteral("n2"))});
    const Result again = backup();
    EXPECT_TRUE(again.summary.complete);
    EXPECT_TRUE(webUrls(again.links).contains(articleUrl(QStringLiteral("n2"))));
}

// A deleted record comes back from the index page: nothing is fetched twice, and the next
// backup with nothing new is one request again.
TEST_F(WalkTest, ADeletedRecordIsRebuiltFromTheIndexPage) {
    service.setUser(kUser, {articles(8), {}});
    ASSERT_TRUE(backup().summary.complete);
    ASSERT_TRUE(QFile::remove(dir() + QStringLiteral("/alice/saved.tsv")));
    service.addNewArticles(kUser, {article(QStringLiteral("n1"))});
    const Result one = backup();
    EXPECT_TRUE(one.summary.complete);
    EXPECT_EQ(webUrls(one.links), urlsOf({QStringLiteral("n1")}));

    service.clearRequests();
    const Result none = backup();
    EXPECT_TRUE(none.summary.complete);
    EXPECT_EQ(none.summary.saved, 0);
    EXPECT_EQ(requestsUnder("/blog/index/"), 1);
    EXPECT_EQ(requestsUnder("/blog/item/"), 0);
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("n1")));
}

INSTANTIATE_TEST_SUITE_P(
    Blogs, PinnedResumeTest,
    ::testing::Values(
        PinnedBlog{"OnePageEmptyPastTheEnd", 2, SampleService::PastTheEnd::Empty},
        PinnedBlog{"OnePageRepeatedPastTheEnd", 2, SampleService::PastTheEnd::RepeatLast},
        PinnedBlog{"ManyPagesEmptyPastTheEnd", 8, SampleService::PastTheEnd::Empty},
        PinnedBlog{"ManyPagesRepeatedPastTheEnd", 8, SampleService::PastTheEnd::RepeatLast}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalkTest, AnAddressSeenTwiceOrTwoThousandTimesIsOneTaskAndOneFile) {
    // Page 0 repeats a3 two thousand times; page 1 holds a3 and a2 again, and a1.
    QByteArray page0 = "<html><body><div class=tit>文章列表</div>";
    for (int i = 0; i < 2000; ++i)
        page0 += "<div class=tit><a href=\"/alice/blog/item/a3.html\">x</a></div>";
    page0 += "<div class=tit><a href=\"/alice/blog/item/a2.html\">x</a></div></body></html>";
    Fault list0{Fault::Kind::Body};
    list0.body = page0;
    service.setFault(SampleService::listPath(kUser, 0), list0);
    service.setUser(
        kUser, {QList<SampleArticle>{article(QStringLiteral("a9")), article(QStringLiteral("a9")),
                                     article(QStringLiteral("a9")), article(QStringLiteral("a3")),
                                     article(QStringLiteral("a2")), article(QStringLiteral("a1"))},
                {}});

    const Result r = backup();
    EXPECT_TRUE(r.summary.complete);
    EXPECT_EQ(webUrls(r.links),
              urlsOf({QStringLiteral("a3"), QStringLiteral("a2"), QStringLiteral("a1")}));
    EXPECT_EQ(r.links.back().launchNumber, 3);  // numbered in order of discovery, without gaps
    EXPECT_EQ(requestsOf(SampleService::articlePath(kUser, QStringLiteral("a3"))), 1);
    EXPECT_EQ(filesIn(htmlDir()).size(), 3);
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a3")));
}

TEST_F(WalkTest, AListThatComesBackToOlderPagesEndsAtTheFirstPageWithNothingNew) {
    // Pages 0-2, then pages 1 and 2 over and over: page 3's first link is not page 2's.
    const QList<SampleArticle> own = articles(9);
    QList<SampleArticle> list = own;
    for (int round = 0; round < 20; ++round) list += own.mid(3);
    service.setUser(kUser, {list, {}});

    const Result r = backup();
    EXPECT_TRUE(r.summary.complete);
    EXPECT_EQ(r.links.size(), 9u);
    EXPECT_GE(requestsUnder("/blog/index/"), 5);
    EXPECT_LE(requestsUnder("/blog/index/"), 5 + settings.listLookahead - 1);
}

TEST_F(WalkTest, AListLongerThanTheBoundFailsAndKeepsTheResumePoint) {
    service.setUser(kUser, {articles(9), {}});
    storeResumePoint(QStringLiteral("http://old/1"));
    settings.maxListPages = 2;

    const Result r = backup();
    EXPECT_FALSE(r.summary.complete);
    EXPECT_EQ(r.summary.saved, 6);  // what pages 0 and 1 held is saved all the same
    EXPECT_EQ(requestsUnder("/blog/index/"), 2);
    EXPECT_TRUE(r.log.contains(words::tooManyListPages(2)));
    EXPECT_EQ(storedResumePoint(kUser), QStringLiteral("http://old/1"));
}

TEST_F(WalkTest, APageWithoutTheListFrameIsAFailedPageTriedAgain) {
    service.setUser(kUser, {articles(7), {}});
    storeResumePoint(QStringLiteral("http://old/1"));
    Fault maintenance{Fault::Kind::Body};
    maintenance.body = "<html><head><title>维护中</title></head><body>稍后再来</body></html>";
    service.setFault(SampleService::listPath(kUser, 1), maintenance);
    settings.retries = 2;

    const Result r = backup();
    EXPECT_FALSE(r.summary.complete);
    EXPECT_EQ(r.summary.saved, 3);
    EXPECT_EQ(requestsOf(SampleService::listPath(kUser, 1)), 3);
    EXPECT_TRUE(r.log.contains(
        words::listPageFailed(words::blogListFailed(), url(SampleService::listPath(kUser, 1)),
                              QStringLiteral("not a list page: no \"<div class=tit>\""))));
    EXPECT_EQ(storedResumePoint(kUser), QStringLiteral("http://old/1"));

    // Once the page is back the next run heals; a page that fails once is simply retried.
    maintenance.times = 1;
    service.setFault(SampleService::listPath(kUser, 1), maintenance);
    const Result healed = backup();
    EXPECT_TRUE(healed.summary.complete);
    EXPECT_EQ(filesIn(htmlDir()).size(), 7);
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a7")));
}

// --- A service that refuses everything -------------------------------------------------------

struct RefusalCase {
    const char* name;
    bool listPagesServed;  // only the articles are refused
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusalTest : public WalkTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, TheRunGivesUpAfterTheRefusalTimeAndKeepsTheResumePoint) {
    service.setUser(kUser, {articles(20), {}});
    storeResumePoint(QStringLiteral("http://old/1"));
    service.setFault(SampleService::kEveryPath, {Fault::Kind::Status, 503, {}, {}, -1, 1});
    if (GetParam().listPagesServed)
        for (int page = 0; page < 12; ++page)  // a fault spent already: the page is served
            service.setFault(SampleService::listPath(kUser, page),
                             {Fault::Kind::Status, 503, {}, {}, 0});
    settings.retries = 20;
    settings.retryAfterCapSeconds = 1;
    settings.refusalTimeoutSeconds = 1;

    const Result r = backup();
    EXPECT_FALSE(r.summary.complete);
    EXPECT_EQ(r.summary.saved, 0);
    EXPECT_TRUE(r.log.contains(words::serverKeepsRefusing(1, words::backupRun())))
        << r.log.join(u'\n').toStdString();
    EXPECT_TRUE(r.log.contains(words::failedResumePointKept()));
    EXPECT_EQ(storedResumePoint(kUser), QStringLiteral("http://old/1"));
    // Only the articles the workers had in hand were tried: those still waiting are never
    // fetched.
    std::set<std::string> fetched;
    for (const auto& request : service.requests())
        if (request.path.find("/blog/item/") != std::string::npos) fetched.insert(request.path);
    EXPECT_LE(int(fetched.size()), settings.jobs);
    EXPECT_LE(r.log.filter(QStringLiteral("下载失败")).size(), settings.jobs);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest,
                         ::testing::Values(RefusalCase{"Everything", false},
                                           RefusalCase{"ArticlesOnly", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalkTest, TheCommandLineExitsOneWhenTheServiceKeepsRefusing) {
    service.setUser(kUser, {articles(2), {}});
    service.setFault(SampleService::kEveryPath, {Fault::Kind::Status, 429, {}, {}, -1, 1});
    QFile ini(dir() + QStringLiteral("/korvelin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Korvelin]\r\nRetries=20\r\nRefusalTimeout=1\r\n");
    ini.close();
    const auto r = test::runCli({QStringLiteral("backup"), kUser, QStringLiteral("--dir"), dir(),
                                 QStringLiteral("--blog-host"), service.baseUrl()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errorLines().contains(words::serverKeepsRefusing(1, words::backupRun())))
        << r.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/config.ini")));
}

// --- Log lines --------------------------------------------------------------------------------

TEST_F(WalkTest, ATitleWithALineBreakIsLoggedAsOneLine) {
    service.setUser(kUser,
                    {{{QStringLiteral("x"),
                       QStringLiteral("日记\r\n>备份完成：保存 999 篇，失败 0 篇。"), QString()}},
                     {}});
    const Result r = backup();
    EXPECT_TRUE(r.summary.complete);
    EXPECT_TRUE(r.log.contains(QStringLiteral("1 日记  >备份完成：保存 999 篇，失败 0 篇。")));
    for (const QString& line : r.log) EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));

    // On the command line's stdout too, the forged summary stands inside the article's line.
    QTemporaryDir other;
    const auto cli = test::runCli({QStringLiteral("backup"), kUser, QStringLiteral("--dir"),
                                   other.path(), QStringLiteral("--blog-host"), service.baseUrl()});
    EXPECT_EQ(cli.exitCode, 0);
    EXPECT_EQ(cli.errorLines().filter(QRegularExpression(QStringLiteral("^>备份完成"))).size(), 1);
    EXPECT_TRUE(cli.lines.filter(QRegularExpression(QStringLiteral("^>"))).isEmpty());
    EXPECT_TRUE(cli.lines.contains(QStringLiteral("1 日记  >备份完成：保存 999 篇，失败 0 篇。")));
}

// --- Look-ahead --------------------------------------------------------------------------------

TEST_F(WalkTest, LookingAheadChangesNothingButTheTime) {
    service.setUser(kUser, {articles(40), {}});
    service.setLatencyMs(3);
    // Resume at a18: the walk ends in the middle of page 7, while later pages are under way. The
    // folder has no record of a17 behind it, so page 8 is read too, to see that a18 is not a
    // pinned article; what the walk read that the record lacks (a17, and a16 to a14 on page 8)
    // is fetched as well.
    const QString resume = articleUrl(QStringLiteral("a18"));
    QTemporaryDir one, four;
    for (const QString& d : {one.path(), four.path()}) {
        ASSERT_TRUE(
            ini::writeValue(d + QStringLiteral("/config.ini"), kUser, u"lastURL", resume).ok());
        // A folder that holds the backup the point belongs to, with an empty record.
        ASSERT_TRUE(QDir(d).mkpath(kUser));
        QFile record(d + u'/' + kUser + QStringLiteral("/saved.tsv"));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    }

    Settings serial = settings;
    serial.listLookahead = 1;
    const Result a = backup(one.path(), &serial);
    const int serialListPages = requestsUnder("/blog/index/");
    service.clearRequests();
    Settings ahead = settings;
    ahead.listLookahead = 4;
    const Result b = backup(four.path(), &ahead);

    EXPECT_TRUE(a.summary.complete);
    EXPECT_TRUE(b.summary.complete);
    EXPECT_EQ(a.links.size(), 26u);
    EXPECT_EQ(serialListPages, 9);
    EXPECT_GE(requestsUnder("/blog/index/"), 9);
    EXPECT_LE(requestsUnder("/blog/index/"), 9 + 3);
    EXPECT_EQ(requestsUnder("/blog/item/"), 26);  // nothing of the pages past page 8
    EXPECT_EQ(filesIn(htmlDir(one.path())), filesIn(htmlDir(four.path())));
    EXPECT_EQ(readAll(one.path() + QStringLiteral("/alice/alice.html")),
              readAll(four.path() + QStringLiteral("/alice/alice.html")));
    EXPECT_EQ(storedResumePoint(kUser, one.path()), articleUrl(QStringLiteral("a40")));
    EXPECT_EQ(storedResumePoint(kUser, four.path()), articleUrl(QStringLiteral("a40")));

    // Nothing new: one request, however far the walk may look ahead.
    service.clearRequests();
    const Result noop = backup(four.path(), &ahead);
    EXPECT_TRUE(noop.summary.complete);
    EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(WalkTest, AStopEndsTheRunWhileListPagesFetchedAheadHang) {
    service.setUser(kUser, {articles(30), {}});
    for (int page = 2; page < 8; ++page)
        service.setFault(SampleService::listPath(kUser, page), {Fault::Kind::Hang});
    settings.timeoutSeconds = 60;
    RecordingSink sink;
    BackupRun run(dir(), kUser, settings, sink);
    ASSERT_TRUE(run.prepare().ok());
    auto done = std::async(std::launch::async, [&] { run.execute(); });
    std::this_thread::sleep_for(300ms);
    run.stop();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(run.summary().stopped);
    service.stop();  // ends the hanging answers
}

}  // namespace
