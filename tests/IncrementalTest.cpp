// SPDX-License-Identifier: GPL-3.0-or-later
// Backups of a blog that changes between runs: titles that repeat, host spellings, deleted
// articles, the saved-articles record.
#include "archive/ArticlePage.h"
#include "backup/BackupRun.h"
#include "config/IniFile.h"
#include "config/SettingsTable.h"
#include "service/ServiceAddress.h"
#include "support/Articles.h"
#include "support/BlogFixture.h"
#include "support/Printers.h"
#include "words/RecordLines.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::article;
using korvelin::test::articles;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::RecordingSink;

namespace {

using test::kUser;

class IncrementalTest : public test::BlogTest {
protected:
    IncrementalTest() : BlogTest(SampleService::Options{3, 3, SampleService::PastTheEnd::Empty}) {}

    void SetUp() override {
        BlogTest::SetUp();
        settings.jobs = 4;
    }

    using Backup = test::BackupResult;
    QByteArray pageOf(const SampleArticle& a, int id) const {
        return articlePageBytes(QString::number(id) + u' ' + a.title, sample::articleBody(a));
    }
    // The article pages the service was asked for, by id, in no particular order.
    QStringList articleRequests() const {
        QStringList ids;
        for (const auto& r : service.requests())
            if (const auto at = r.path.find("/blog/item/"); at != std::string::npos)
                ids.append(QString::fromStdString(r.path.substr(at + 11)).chopped(5));
        ids.sort();
        return ids;
    }
    // As the window's notes say: without config.ini the next backup fetches everything again.
    void removeConfig() { ASSERT_TRUE(QFile::remove(configPath())); }
};

// --- A new article never loses its page to an older page of the same name -----------------

struct NameClash {
    const char* name;
    QString older, newer;  // titles whose numbered stems are equal
    friend void PrintTo(const NameClash& c, std::ostream* os) { *os << c.name; }
};

class NameClashTest : public IncrementalTest, public ::testing::WithParamInterface<NameClash> {};

TEST_P(NameClashTest, TheNewArticleTakesTheNextFreeNameAndTheOldPageStays) {
    const SampleArticle older = article(QStringLiteral("old"), GetParam().older);
    const SampleArticle newer = article(QStringLiteral("new"), GetParam().newer);
    const SampleArticle newest = article(QStringLiteral("newest"), GetParam().newer);
    service.setUser(kUser, {{older}, {}});
    backup();
    const QString stem = fileNameStem(QStringLiteral("1 ") + GetParam().older);
    const QString first = stem + QStringLiteral(".html");

    for (const auto& [added, name] : {std::pair{newer, stem + QStringLiteral(" (2).html")},
                                      std::pair{newest, stem + QStringLiteral(" (3).html")}}) {
        service.addNewArticles(kUser, {added});
        const Backup run = backup();
        EXPECT_TRUE(run.summary.complete);
        ASSERT_EQ(run.links.size(), 1u);
        EXPECT_EQ(run.links[0].fileName, name);
        EXPECT_EQ(readAll(htmlDir() + u'/' + name), pageOf(added, 1));
        EXPECT_EQ(storedResumePoint(kUser), articleUrl(added.id));
    }
    EXPECT_EQ(readAll(htmlDir() + u'/' + first), pageOf(older, 1));
    EXPECT_EQ(filesIn(htmlDir()).size(), 3);

    // Without the record and config.ini every article is fetched again: each page found under
    // its own numbered name with the same bytes is kept, no copy is made, and no page another
    // article owns is touched.
    ASSERT_TRUE(QFile::remove(recordPath()));
    removeConfig();
    const Backup again = backup();
    EXPECT_EQ(again.summary.saved, 3) << again.log.join(u'\n').toStdString();
    EXPECT_EQ(filesIn(htmlDir()).size(), 3 + 2);  // the two older ones now have numbers 2 and 3
    EXPECT_EQ(again.links[0].fileName, stem + QStringLiteral(" (3).html"));
}

INSTANTIATE_TEST_SUITE_P(
    Titles, NameClashTest,
    ::testing::Values(NameClash{"SameTitle", QStringLiteral("随笔"), QStringLiteral("随笔")},
                      NameClash{"RemovedCharacters", QStringLiteral("ab"), QStringLiteral("a/b")},
                      NameClash{"ReplacedCharacters", QStringLiteral("(x)"),
                                QStringLiteral("<x>")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The resume point is met whatever the host is called ------------------------------------

TEST_F(IncrementalTest, ANoOpBackupIsOneRequestWhateverTheHostSpelling) {
    service.setUser(kUser, {articles(7), {}});
    const QString port = QString::number(service.port());
    backup();
    for (const QString& host :
         {QStringLiteral("http://localhost:%1/"), QStringLiteral("HTTP://127.0.0.1:%1"),
          QStringLiteral("http://LocalHost:%1//"), QStringLiteral("http://127.0.0.1:%1")}) {
        // As korvelin.ini or --blog-host would set it.
        ASSERT_TRUE(assign(*settingRow(u"BlogHost"), host.arg(port), settings).ok());
        service.clearRequests();
        const Backup run = backup();
        EXPECT_EQ(service.requestCount(), 1u) << host.toStdString();
        EXPECT_TRUE(run.summary.complete);
        EXPECT_EQ(run.summary.saved, 0);
        // Stored as met, in the spelling of this run.
        EXPECT_EQ(storedResumePoint(kUser),
                  settings.blogHost + QString::fromStdString(
                                          SampleService::articlePath(kUser, QStringLiteral("a7"))));
    }
}

TEST(PagePath, IsTheAddressWithoutSchemeHostAndFragment) {
    struct Case {
        QString address, path;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:8080/alice/blog/item/1.html"),
         QStringLiteral("/alice/blog/item/1.html")},
        {QStringLiteral("HTTP://LOCALHOST/alice/blog/item/1.html#c"),
         QStringLiteral("/alice/blog/item/1.html")},
        // The query may be what tells articles apart.
        {QStringLiteral("http://h/alice/blog/item.html?id=7#c"),
         QStringLiteral("/alice/blog/item.html?id=7")},
        {QStringLiteral("http://host"), QString()},
        {QStringLiteral("/alice/blog/item/1.html"), QStringLiteral("/alice/blog/item/1.html")},
        {QStringLiteral("http://h/Alice/blog/item/A.html"),
         QStringLiteral("/Alice/blog/item/A.html")},
    };
    for (const auto& c : cases) EXPECT_EQ(service::pagePath(c.address), c.path);
}

// --- The saved-articles record ------------------------------------------------------------

TEST_F(IncrementalTest, AfterTheNewestArticleIsDeletedOnlyTheNewOneIsSaved) {
    service.setUser(kUser, {articles(7), {}});
    backup();
    auto site = service.user(kUser);
    site.articles.removeFirst();  // a7, the stored resume point
    site.articles.prepend(article(QStringLiteral("n1"), QStringLiteral("新文章")));
    service.setUser(kUser, site);

    service.clearRequests();
    const Backup run = backup();
    EXPECT_TRUE(run.summary.complete);
    EXPECT_EQ(run.summary.saved, 1);
    EXPECT_EQ(articleRequests(), QStringList{QStringLiteral("n1")});
    ASSERT_EQ(run.links.size(), 1u);
    EXPECT_EQ(run.links[0].title, QStringLiteral("1 新文章"));
    EXPECT_EQ(filesIn(htmlDir()).size(), 8);
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("n1")));

    service.clearRequests();
    EXPECT_EQ(backup().summary.saved, 0);
    EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(IncrementalTest, TheRecordListsEveryArticleSavedOneLineEach) {
    // A tab in a title is a space by then; the backslash is escaped.
    service.setUser(kUser, {{article(QStringLiteral("t"), QStringLiteral("制表\t符\\号")),
                             article(QStringLiteral("s"), QStringLiteral("普通"))},
                            {}});
    backup();
    // Each line followed by the date the article's page showed.
    const QByteArray expected =
        "# Saved articles: backup start time, address, file in html/, numbered title "
        "(tab-separated; \\\\ \\t \\r \\n escaped)\n"
        "2026-12-15T16:05:06+08:00\t" +
        articleUrl(QStringLiteral("t")).toUtf8() +
        "\t1 制表 符号.html\t1 制表 符\\\\号\n#date\t2026-12-01 08:00\n"
        "2026-12-15T16:05:06+08:00\t" +
        articleUrl(QStringLiteral("s")).toUtf8() +
        "\t2 普通.html\t2 普通\n#date\t2026-12-01 08:00\n";
    EXPECT_EQ(readAll(recordPath()), expected);
    EXPECT_TRUE(QFile::exists(htmlDir() + QStringLiteral("/1 制表 符号.html")));

    // A new article adds its line; what was there stays as it was.
    service.addNewArticles(kUser, {article(QStringLiteral("u"), QStringLiteral("新"))});
    backup();
    EXPECT_EQ(readAll(recordPath()), expected + "2026-12-15T16:05:06+08:00\t" +
                                         articleUrl(QStringLiteral("u")).toUtf8() +
                                         "\t1 新.html\t1 新\n#date\t2026-12-01 08:00\n");
    EXPECT_TRUE(filesIn(userDir()).contains(QStringLiteral("saved.tsv")));
    EXPECT_EQ(filesIn(userDir()).filter(QStringLiteral(".part")), QStringList());
}

TEST_F(IncrementalTest, ArticlesOfAFailedRunAreRecordedAndOnlyTheMissingOnesAreFetchedNext) {
    service.setUser(kUser, {articles(7), {}});
    service.setFault(SampleService::listPath(kUser, 1), {Fault::Kind::Status, 503});
    service.setFault(SampleService::articlePath(kUser, QStringLiteral("a6")),
                     {Fault::Kind::Status, 404});
    const Backup failed = backup();
    EXPECT_FALSE(failed.summary.complete);
    EXPECT_EQ(failed.summary.saved, 2);  // a7 and a5 of page 0
    EXPECT_EQ(storedResumePoint(kUser), QString());

    // The walk still reaches the end: a6 on page 0 and the pages past the failed one.
    service.clearFaults();
    service.clearRequests();
    const Backup healed = backup();
    EXPECT_TRUE(healed.summary.complete);
    EXPECT_EQ(articleRequests(),
              (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                           QStringLiteral("a4"), QStringLiteral("a6")}));
    EXPECT_EQ(healed.links.front().title, QStringLiteral("1 标题a6"));
    EXPECT_EQ(filesIn(htmlDir()).size(), 7);
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a7")));
}

TEST_F(IncrementalTest, AnUnreadableRecordIsReportedAndTheBackupWorksAsWithout) {
    service.setUser(kUser, {articles(4), {}});
    QDir().mkpath(recordPath());  // a folder where the file belongs
    const Backup run = backup();
    EXPECT_FALSE(run.summary.complete);
    EXPECT_EQ(run.summary.saved, 4);
    EXPECT_EQ(run.log.first(),
              words::cannotReadRecord(recordPath() + QStringLiteral(": is a folder")));
    // The resume point does not depend on the record.
    EXPECT_EQ(storedResumePoint(kUser), articleUrl(QStringLiteral("a4")));
    EXPECT_TRUE(QFileInfo(recordPath()).isDir());
}

}  // namespace
