// SPDX-License-Identifier: GPL-3.0-or-later
#include <thread>

#include "archive/ArticlePage.h"
#include "backup/BackupRun.h"
#include "config/IniFile.h"
#include "support/Articles.h"
#include "support/BlogFixture.h"
#include "support/Printers.h"
#include "words/ArticleLines.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::articles;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::RecordingSink;

namespace {

using test::kUser;

// Runs whole backups against a local sample service and checks the log, the summary, the saved
// pages and the resume point. The blog's seven articles a7 to a1 stand newest first, three to a
// list page: a7 to a5 on page 0, a4 to a2 on page 1, a1 on page 2. A test that needs another blog,
// fault or latency sets it before calling backup(), and settings are read from the fixture, so
// they must be changed before that call too. Tests about preparation, two users or an unknown user
// drive BackupRun directly.
class BackupRunTest : public test::BlogTest {
protected:
    explicit BackupRunTest(SampleService::PastTheEnd end = SampleService::PastTheEnd::Empty)
        : BlogTest(SampleService::Options{3, 3, end}) {}

    // The base fixture is set up first, then the settings and the blog that these tests share are
    // put on top of it.
    void SetUp() override {
        BlogTest::SetUp();
        settings.jobs = 4;
        service.setUser(kUser, {articles(7), {}});
    }

    // One backup of the blog; returns the run's log.
    QStringList backup(RunSummary* summary = nullptr, std::vector<ArticleEntry>* links = nullptr) {
        // The name is qualified because this method hides the base's backup(). The links are moved
        // out only when the caller wants them, and the log is a separate member, so it is still
        // whole when returned.
        test::BackupResult result = BlogTest::backup();
        if (summary) *summary = result.summary;
        if (links) *links = std::move(result.links);
        return result.log;
    }

    int listRequests() const { return requestsUnder("/blog/index/"); }
    int articleRequests() const { return requestsUnder("/blog/item/"); }
};

// Runs the same walk for each way the service can answer past its last page. WithParamInterface is
// added beside the fixture because BackupRunTest already brings in the test base class, and a
// second one would make it ambiguous.
class WalkEndTest : public BackupRunTest,
                    public ::testing::WithParamInterface<SampleService::PastTheEnd> {
protected:
    // GoogleTest sets the parameter before it builds the fixture, so GetParam() can already be
    // used here to choose the service's behaviour.
    WalkEndTest() : BackupRunTest(GetParam()) {}
};

TEST_P(WalkEndTest, FirstBackupSavesEveryArticleAndStoresTheNewest) {
    RunSummary summary;
    std::vector<ArticleEntry> links;
    const QStringList log = backup(&summary, &links);

    EXPECT_TRUE(summary.complete);
    EXPECT_EQ(summary.saved, 7);
    // Pages 0-2, then page 3 is empty or repeats page 2. Page 1, followed by page 2, showed that
    // a full page holds 3, so page 2 with 1 is the last and page 3 alone ends the list (after a
    // full page, one such page alone may be an empty page in mid-list). Pages fetched ahead of
    // page 3 are discarded.
    EXPECT_GE(listRequests(), 4);
    // Four pages are needed, 0 to 3, and at most listLookahead - 1 more may have been asked for
    // beyond page 3. With a lookahead of 3, for example, the limit would be 6.
    EXPECT_LE(listRequests(), 4 + settings.listLookahead - 1);
    ASSERT_EQ(links.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        // Links come in launch order whatever order the downloads end in. For i = 0 this is number
        // 1, title "1 标题a7" and file "1 标题a7.html"; for i = 6 it is number 7 and a1.
        const auto& link = links[size_t(i)];
        EXPECT_EQ(link.launchNumber, i + 1);
        EXPECT_EQ(link.title, QStringLiteral("%1 标题a%2").arg(i + 1).arg(7 - i));
        EXPECT_EQ(link.address, articleUrl(QStringLiteral("a%1").arg(7 - i)));
        EXPECT_EQ(link.fileName, link.title + QStringLiteral(".html"));
    }
    EXPECT_EQ(filesIn(htmlDir()).size(), 7);
    // The resume point is the newest article's address, not the last one walked: the next walk
    // starts at the top and stops on meeting it.
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a7")));
    EXPECT_TRUE(log.contains(QStringLiteral("3 标题a5")));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral(">备份完成")));

    const auto newest = service.user(kUser).articles.first();
    EXPECT_EQ(readAll(htmlDir() + QStringLiteral("/1 标题a7.html")),
              articlePageBytes(QStringLiteral("1 标题a7"), sample::articleBody(newest)));
}

INSTANTIATE_TEST_SUITE_P(EndRules, WalkEndTest,
                         ::testing::Values(SampleService::PastTheEnd::Empty,
                                           SampleService::PastTheEnd::RepeatLast));

TEST_F(BackupRunTest, SecondBackupWithoutNewArticlesMakesOneRequest) {
    backup();
    service.clearRequests();
    RunSummary summary;
    backup(&summary);
    // The first link on page 0 is a7, the stored resume point, so the walk ends there: no article
    // is fetched and no further list page is asked for.
    EXPECT_EQ(service.requestCount(), 1u);
    EXPECT_TRUE(summary.complete);
    EXPECT_EQ(summary.saved, 0);
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a7")));
}

TEST_F(BackupRunTest, NewArticlesAreNumberedFromOneAndTheWalkStopsAtTheResumePoint) {
    backup();
    // Five new articles: the resume point now stands in the middle of page 1.
    service.addNewArticles(kUser, articles(5, QStringLiteral("n")));
    service.clearRequests();
    std::vector<ArticleEntry> links;
    const QStringList log = backup(nullptr, &links);
    // The list now begins n5, n4, n3 on page 0 and n2, n1, a7 on page 1. Everything before a7 is
    // new, so five links are expected and a7 itself is not fetched again.
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0].title, QStringLiteral("1 标题n5"));
    EXPECT_EQ(links[4].title, QStringLiteral("5 标题n1"));
    EXPECT_EQ(articleRequests(), 5);
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("n5")));
    // The earlier run's "1 标题a7.html" is still there beside the new "1 标题n5.html".
    EXPECT_EQ(filesIn(htmlDir()).size(), 12);
}

TEST_F(BackupRunTest, ALinkOnTwoPagesIsLaunchedOnceAndTheWalkGoesOn) {
    auto site = service.user(kUser);
    // The list becomes a7, a6, a5, then a7, a6, a4, then a3, a2, a1: what a reader of pages sees
    // when two articles are posted between two page requests.
    site.articles.insert(3, site.articles[0]);  // page 1 starts with page 0's first two articles
    site.articles.insert(4, site.articles[1]);
    service.setUser(kUser, site);
    RunSummary summary;
    std::vector<ArticleEntry> links;
    backup(&summary, &links);
    // Page 1's first link repeats page 0's, but a4 is new: the walk goes on to the end.
    EXPECT_TRUE(summary.complete);
    ASSERT_EQ(links.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(links[size_t(i)].address, articleUrl(QStringLiteral("a%1").arg(7 - i)));
    EXPECT_EQ(articleRequests(), 7);
    EXPECT_EQ(filesIn(htmlDir()).size(), 7);
}

// One way for a backup to go wrong, with what must still come out of it. The count in saved is the
// articles that are kept in spite of the fault.
struct FailureCase {
    const char* name;
    std::function<void(SampleService&, const QString& htmlDir)> inject;
    QString failedLine;  // begins the failure's log line; %1 is the service address
    int saved;
};
// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class BackupFailureTest : public BackupRunTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BackupFailureTest, AFailureSavesNothingForItAndKeepsTheResumePoint) {
    // The old resume point matches no article, so the walk covers the whole list, and a run that
    // wrongly stored a new point would show as a changed value.
    ASSERT_TRUE(
        ini::writeValue(dir() + QStringLiteral("/config.ini"), kUser, u"lastURL", u"http://old/1")
            .ok());
    GetParam().inject(service, htmlDir());
    RunSummary summary;
    std::vector<ArticleEntry> links;
    const QStringList log = backup(&summary, &links);

    EXPECT_FALSE(summary.complete);
    EXPECT_EQ(summary.saved, GetParam().saved);
    EXPECT_EQ(int(links.size()), GetParam().saved);
    EXPECT_EQ(storedResumePoint(kUser), QStringLiteral("http://old/1"));
    // The table of cases is built before the fixture and its service address are there, so its
    // lines still hold %1, which is filled in here.
    const QString failed = GetParam().failedLine.arg(service.baseUrl());
    // Only the beginning is compared, as a reason may go on past it, and the count must be exactly
    // one: a failure is neither lost nor reported twice.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const QString& l) { return l.startsWith(failed); }),
              1)
        << failed.toStdString();
    EXPECT_TRUE(log.contains(words::failedResumePointKept()));
    for (const QString& file : QFileInfo(htmlDir()).isDir() ? filesIn(htmlDir()) : QStringList()) {
        EXPECT_FALSE(file.startsWith(u'.')) << "temporary file left: " << file.toStdString();
        EXPECT_TRUE(readAll(htmlDir() + u'/' + file).endsWith("</html>"));
    }

    // Once the fault is gone, a rerun walks back to the old resume point and heals.
    service.clearFaults();
    QFile::remove(htmlDir());  // the file standing where the folder belongs
    RunSummary healed;
    backup(&healed);
    EXPECT_TRUE(healed.complete);
    EXPECT_EQ(filesIn(htmlDir()).size(), 7);  // one page per article: only the missing ones ran
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a7")));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BackupFailureTest,
    ::testing::Values(
        FailureCase{"ArticleHttpError",
                    [](SampleService& s, const QString&) {
                        // Launch numbers count from the newest article, so a5 is number 3, a1
                        // below is 7 and a7 is 1. One failed article leaves the other six saved.
                        s.setFault(SampleService::articlePath(kUser, QStringLiteral("a5")),
                                   {Fault::Kind::Status, 500});
                    },
                    words::downloadFailed(3, QStringLiteral("%1/alice/blog/item/a5.html"),
                                          QStringLiteral("HTTP 500")),
                    6},
        FailureCase{"ArticleTruncated",
                    [](SampleService& s, const QString&) {
                        s.setFault(SampleService::articlePath(kUser, QStringLiteral("a1")),
                                   {Fault::Kind::Truncated});
                    },
                    // The reason goes on past "truncated".
                    words::downloadFailed(7, QStringLiteral("%1/alice/blog/item/a1.html"),
                                          QStringLiteral("truncated"))
                        .chopped(1),
                    6},
        FailureCase{"ErrorPageServedWithStatus200",
                    [](SampleService& s, const QString&) {
                        // The status alone looks like success here. The page has to be refused
                        // because it holds no article body, or the error text would be kept as the
                        // article.
                        Fault f{Fault::Kind::Body};
                        f.body =
                            "<html><title>Busy_try later</title><body>rate limited</body></html>";
                        s.setFault(SampleService::articlePath(kUser, QStringLiteral("a7")), f);
                    },
                    words::downloadFailed(1, QStringLiteral("%1/alice/blog/item/a7.html"),
                                          words::noArticleBody()),
                    6},
        FailureCase{
            "ListPageFails",
            [](SampleService& s, const QString&) {
                // Page 0 has already given a7, a6 and a5, hence three saved. The walk does not
                // skip the failed page, so a1 on page 2 is not saved either.
                s.setFault(SampleService::listPath(kUser, 1), {Fault::Kind::Status, 503});
            },
            words::listPageFailed(words::blogListFailed(), QStringLiteral("%1/alice/blog/index/1"),
                                  QStringLiteral("HTTP 503")),
            3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRunTest, AFolderThatCannotBeMadeStopsTheRunBeforeAnyRequest) {
    // A file where the html folder belongs: permissions would not stop root.
    QDir().mkpath(dir() + QStringLiteral("/alice"));
    QFile file(htmlDir());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    RecordingSink sink;
    BackupRun run(dir(), kUser, settings, sink);
    // Folder trouble comes back from prepare() as an error, and execute() is not called after it.
    auto prepared = run.prepare();
    ASSERT_FALSE(prepared.ok());
    EXPECT_EQ(prepared.error().reason(),
              words::cannotCreateFolder(htmlDir() + QStringLiteral(": File exists")));
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(BackupRunTest, VeryLongTitlesGetAFileNameThatFits) {
    service.setUser(
        kUser, {{{QStringLiteral("long"), QStringLiteral("长").repeated(200), QString()}}, {}});
    std::vector<ArticleEntry> links;
    backup(nullptr, &links);
    ASSERT_EQ(links.size(), 1u);
    const QStringList files = filesIn(htmlDir());
    ASSERT_EQ(files.size(), 1);
    // File systems commonly limit a name to 255 bytes, not characters. Each 长 takes 3 bytes in
    // UTF-8, so the uncut name would be 2 + 600 + 5 = 607 bytes.
    EXPECT_LE(files[0].toUtf8().size(), 255);
    // The link must carry the shortened name, or the index would point at no file; the title keeps
    // its full length.
    EXPECT_EQ(links[0].fileName, files[0]);
    EXPECT_EQ(links[0].title, QStringLiteral("1 ") + QStringLiteral("长").repeated(200));
}

TEST_F(BackupRunTest, DownloadsAtOnceNeverExceedTheJobsSetting) {
    service.setUser(kUser, {articles(30), {}});
    // The delay keeps requests open long enough to overlap, so that the peak means something.
    service.setLatencyMs(20);
    settings.jobs = 3;
    RunSummary summary;
    backup(&summary);
    EXPECT_EQ(summary.saved, 30);
    // The downloads, and the list pages fetched ahead of the walk.
    EXPECT_LE(service.peakConcurrency(), 3 + settings.listLookahead);
    // Without a lower bound, a run that fetched one thing at a time would pass as well.
    EXPECT_GE(service.peakConcurrency(), 3);
}

TEST_F(BackupRunTest, RunsForTwoUsersAtOnceKeepTheirOwnFoldersAndResumePoints) {
    service.setUser(QStringLiteral("bob"), {articles(4, QStringLiteral("b")), {}});
    service.setLatencyMs(5);
    RecordingSink aliceSink, bobSink;
    BackupRun alice(dir(), kUser, settings, aliceSink);
    BackupRun bob(dir(), QStringLiteral("bob"), settings, bobSink);
    // Both checks stand before the threads start: a failed ASSERT returns from the test, and
    // destroying a thread not yet joined would end the program.
    ASSERT_TRUE(alice.prepare().ok());
    ASSERT_TRUE(bob.prepare().ok());
    std::thread a([&] { alice.execute(); });
    std::thread b([&] { bob.execute(); });
    a.join();
    b.join();
    EXPECT_EQ(filesIn(htmlDir()).size(), 7);
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/bob/html")).size(), 4);
    // Both runs write to the same config.ini, each in its own user's section. If one overwrote the
    // other's change, one of these two values would be missing.
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a7")));
    EXPECT_EQ(ini::readValue(dir() + QStringLiteral("/config.ini"), u"bob", u"lastURL").value(),
              url(SampleService::articlePath(QStringLiteral("bob"), QStringLiteral("b4"))));
}

TEST_F(BackupRunTest, AnUnreadableResumeStateIsReportedAndNotOverwritten) {
    // A folder by that name cannot be read as a file, even by root. With no resume point to stop
    // at, the run still saves all seven articles but counts as incomplete.
    QDir(dir()).mkdir(QStringLiteral("config.ini"));
    RunSummary summary;
    const QStringList log = backup(&summary);
    EXPECT_FALSE(summary.complete);
    EXPECT_EQ(summary.saved, 7);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral(">无法读取断点文件 ")));
    EXPECT_TRUE(QFileInfo(dir() + QStringLiteral("/config.ini")).isDir());
}

}  // namespace

namespace {

// A user the service does not know: the run says so, fails, leaves nothing behind and names
// no file it never wrote.
TEST_F(BackupRunTest, AUserTheServiceDoesNotKnowLeavesNoFoldersOrIndexPage) {
    RecordingSink sink;
    BackupRun run(dir(), QStringLiteral("nobody"), settings, sink);
    // Preparing succeeds even for an unknown user; the failure shows in the summary once execute()
    // has run.
    ASSERT_TRUE(run.prepare().ok());
    run.execute();
    EXPECT_FALSE(run.summary().complete);
    // This has to hold before first() and last() are called, which need a list that is not empty.
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_EQ(sink.lines().first(),
              words::listMissing(words::noSuchBlog(QStringLiteral("nobody")),
                                 url(SampleService::listPath(QStringLiteral("nobody"), 0))));
    // The missing list makes the run incomplete without counting as a failed article, so both
    // counts are 0.
    EXPECT_EQ(sink.lines().last(), QStringLiteral(">备份未完成：保存 0 篇，失败 0 篇。"));
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/nobody")));
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/config.ini")));
}

}  // namespace
