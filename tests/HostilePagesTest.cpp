// SPDX-License-Identifier: GPL-3.0-or-later
// Pages a broken or hostile service sends: titles that run on, links to other hosts, error pages
// in a picture's place, oversized headers, and user names no address or config.ini can hold.
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "http/HtmlStart.h"
#include "http/HttpClient.h"
#include "run/UserName.h"
#include "service/Extract.h"
#include "service/PageAccess.h"
#include "service/ServiceAddress.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;

namespace {

using test::kUser;
const QString kBody =
    QStringLiteral("<div id=m_blog class=modbox>正文</div><div class=opt id=blogOpt>");

// --- Titles ----------------------------------------------------------------------------------

struct TitleCase {
    const char* name;
    QString element;  // what follows "<title>"
    QString title;
    friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, TheTitleIsTheTextBeforeTheUsersSuffix) {
    const QString page = QStringLiteral("<html><head><title>") + GetParam().element + kBody;
    EXPECT_EQ(extract::article(page, kUser).title, GetParam().title);
}

const QString kHugeHead = QString(8 * 1024 * 1024, u'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleTest,
    ::testing::Values(
        TitleCase{"Plain", QStringLiteral("第3篇 编程心得_alice_示例博客</title></head>"),
                  QStringLiteral("第3篇 编程心得")},
        TitleCase{"UnderscoresKept", QStringLiteral("post_one_alice_服务名</title></head>"),
                  QStringLiteral("post_one")},
        TitleCase{"TheLastSuffixCounts", QStringLiteral("by_alice_for_alice_服务名</title></head>"),
                  QStringLiteral("by_alice_for")},
        TitleCase{"UserOfAnyCase", QStringLiteral("a_b_ALICE_服务名</title>"),
                  QStringLiteral("a_b")},
        // "_alicex" is not the user's suffix.
        TitleCase{"LongerNameIsNoSuffix", QStringLiteral("a_alicex_y</title>"),
                  QStringLiteral("a_alicex_y")},
        TitleCase{"SuffixWithoutServiceName", QStringLiteral("a_b_alice</title>"),
                  QStringLiteral("a_b")},
        TitleCase{"NoUnderscoreStopsAtTheElementsEnd",
                  QStringLiteral("plain</title></head><body>\r\n<div id=m_x>"),
                  QStringLiteral("plain")},
        TitleCase{"LineBreaksAndTabsBecomeSpaces",
                  QStringLiteral("行\r\n尾\tx\u2028y_alice_服务名</title>"),
                  QStringLiteral("行  尾 x y")},
        TitleCase{"HugeHeadIsCut", kHugeHead, kHugeHead.left(extract::kMaxTitleLength)},
        // A pair that would straddle the limit is left out whole.
        TitleCase{"NoHalfSurrogatePair",
                  QString(extract::kMaxTitleLength - 1, u'x') + QStringLiteral("😀</title>"),
                  QString(extract::kMaxTitleLength - 1, u'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArticleUser, TheUserIsReadFromTheArticlesAddressAsTyped) {
    EXPECT_EQ(service::userOfArticle(u"http://h/alice/blog/item/1.html"), kUser);
    EXPECT_EQ(service::userOfArticle(u"http://h/%E5%BC%A0%E4%B8%89/blog/item/1.html"),
              QStringLiteral("张三"));
    EXPECT_EQ(service::userOfArticle(u"http://h/%D5%C5%C8%FD/blog/item/1.html"),  // GBK
              QStringLiteral("张三"));
    EXPECT_EQ(service::userOfArticle(u"http://h/x.html"), QString());
}

// --- List links ------------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    QString link;
    QString address;  // empty: skipped
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

const QString kHost = QStringLiteral("http://127.0.0.1:8080");
const QString kList = kHost + QStringLiteral("/alice/blog/index/0");

class ArticleAddressTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ArticleAddressTest, OnlyTheBlogHostIsAsked) {
    const auto address = service::articleAddress(GetParam().link, kHost, kList);
    EXPECT_EQ(address.value_or(QString()), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleAddressTest,
    ::testing::Values(
        LinkCase{"Path", QStringLiteral("/alice/blog/item/a.html"),
                 kHost + QStringLiteral("/alice/blog/item/a.html")},
        LinkCase{"AbsoluteOnTheBlogHost", kHost + QStringLiteral("/alice/blog/item/a.html"),
                 kHost + QStringLiteral("/alice/blog/item/a.html")},
        LinkCase{"HostOfAnotherCase",
                 QStringLiteral("HTTP://127.0.0.1:8080/alice/blog/item/a.html"),
                 kHost + QStringLiteral("/alice/blog/item/a.html")},
        LinkCase{"SchemeRelativeOnTheBlogHost", QStringLiteral("//127.0.0.1:8080/a.html"),
                 kHost + QStringLiteral("/a.html")},
        LinkCase{"Relative", QStringLiteral("../item/a.html"),
                 kHost + QStringLiteral("/alice/blog/item/a.html")},
        LinkCase{"OtherHost", QStringLiteral("http://other.test/alice/blog/item/a.html"), {}},
        LinkCase{"UserInfo", QStringLiteral("http://user@127.0.0.1:8080/a.html"), {}},
        LinkCase{"UserInfoAfterTheHost", QStringLiteral("http://127.0.0.1:8080@other.test/a"), {}},
        LinkCase{"OtherPort", QStringLiteral("http://127.0.0.1:8081/a.html"), {}},
        LinkCase{"HostAsPrefix", QStringLiteral("http://127.0.0.1:80800/a.html"), {}},
        LinkCase{"OtherScheme", QStringLiteral("https://127.0.0.1:8080/a.html"), {}},
        LinkCase{"SchemeRelativeElsewhere", QStringLiteral("//other.test/a.html"), {}},
        LinkCase{"Script", QStringLiteral("javascript:void(0)"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- HTML in a picture's place ---------------------------------------------------------------

TEST(HtmlStartTest, TellsAnHtmlDocumentByItsStartWhateverTheChunks) {
    const struct {
        QByteArray body;
        bool html;
    } cases[] = {
        {"<!DOCTYPE html><html>", true},
        {"\xEF\xBB\xBF \r\n\t<HTML lang=zh>", true},
        {"  <head><title>错误</title>", true},
        {"<body>error", true},
        {"<p>no document", false},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF", false},
        {"\x89PNG\r\n\x1a\n<html>", false},
        {"<htm", false},  // too short to tell: not refused
        {"", false},
    };
    for (const auto& c : cases) {
        HtmlStart whole, byByte;
        whole.feed(c.body);
        for (const char byte : c.body) byByte.feed(QByteArrayView(&byte, 1));
        EXPECT_EQ(whole.isHtml(), c.html) << c.body.toStdString();
        EXPECT_EQ(byByte.isHtml(), c.html) << c.body.toStdString();
    }
    EXPECT_TRUE(HtmlStart::isHtmlType("Text/HTML; charset=gbk"));
    EXPECT_FALSE(HtmlStart::isHtmlType("image/jpeg"));
}

class HostileServiceTest : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        settings.retries = 2;
    }
};

TEST_F(HostileServiceTest, AnHtmlPageServedAsAPictureFailsWithoutARetry) {
    HttpClient http(PageAccess::httpLimits(settings));
    PageAccess pages(http, settings);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const std::string labelled = "/alice/pic/item/labelled.jpg";
    const std::string sniffed = "/alice/pic/item/sniffed.jpg";
    service.setFile(labelled, QByteArray("\xFF\xD8\xFF\xE0", 4));
    service.setFault(labelled, {Fault::Kind::Body, 200, {}, "<p>busy</p>"});  // text/html
    service.setFile(sniffed, "\xEF\xBB\xBF\r\n<!doctype HTML><html><body>busy</body></html>");

    for (const std::string& path : {labelled, sniffed}) {
        service.clearRequests();
        auto got = pages.downloadTo(url(path), file.handle());
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().code(), Failure::NotAPicture) << got.error().reason().toStdString();
        EXPECT_TRUE(got.error().reason().startsWith(QStringLiteral("an HTML page, not a picture")));
        EXPECT_EQ(service.requestCount(), 1u);
    }
}

TEST_F(HostileServiceTest, AnOversizedHeaderIsNamedAsSuch) {
    HttpClient http(PageAccess::httpLimits(settings));
    const std::string path = SampleService::listPath(kUser, 0);
    service.generate(kUser, 1, 0);
    Fault longHeader{Fault::Kind::LongHeader};
    longHeader.size = 1 << 20;
    service.setFault(path, longHeader);
    auto got = http.get(url(path));
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().reason().startsWith(QStringLiteral("response header too large")))
        << got.error().reason().toStdString();
}

// --- Whole backups ---------------------------------------------------------------------------

TEST_F(HostileServiceTest, TitlesKeepTheirUnderscoresAndALineBreakLinksCorrectly) {
    sample::SampleUser site;
    site.articles = {{QStringLiteral("p1"), QStringLiteral("post_one"), {}},
                     {QStringLiteral("p2"), QStringLiteral("post_two"), {}},
                     {QStringLiteral("p3"), QStringLiteral("行\r\n尾"), {}}};
    service.setUser(kUser, site);
    const test::BackupResult backup = test::runBackup(dir(), kUser, settings);
    EXPECT_TRUE(backup.summary.complete) << backup.summary.firstFailure.toStdString();

    const QStringList pages = test::filesIn(dir() + QStringLiteral("/alice/html"));
    EXPECT_EQ(pages,
              (QStringList{QStringLiteral("1 post_one.html"), QStringLiteral("2 post_two.html"),
                           QStringLiteral("3 行  尾.html")}));
    const test::CliResult verify =
        test::runCli({QStringLiteral("verify"), kUser, QStringLiteral("--dir"), dir()});
    EXPECT_EQ(verify.exitCode, 0) << verify.errors.toStdString();
}

TEST_F(HostileServiceTest, LinksToOtherHostsAreSkippedAndNeverRequested) {
    SampleService other;
    ASSERT_TRUE(other.start());
    const QString otherPath =
        QString::fromStdString(SampleService::articlePath(kUser, QStringLiteral("b")));
    const QString elsewhere = other.baseUrl() + otherPath;
    const QString withUser =
        QStringLiteral("http://user@127.0.0.1:%1").arg(other.port()) + otherPath;
    sample::SampleUser site;
    site.articles = {
        {QStringLiteral("a"), QStringLiteral("甲"), {}},
        {QStringLiteral("b"), QStringLiteral("乙"), {}, elsewhere},
        {QStringLiteral("c"), QStringLiteral("丙"), {}, withUser},
        {QStringLiteral("d"),
         QStringLiteral("丁"),
         {},
         service.baseUrl() +
             QString::fromStdString(SampleService::articlePath(kUser, QStringLiteral("d")))},
    };
    service.setUser(kUser, site);
    other.setUser(kUser, site);

    const test::BackupResult backup = test::runBackup(dir(), kUser, settings);
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_EQ(backup.summary.saved, 2);  // "a" and "d", the absolute link to the blog host
    EXPECT_EQ(backup.summary.failed, 0);
    EXPECT_TRUE(backup.log.contains(words::skippedOtherHost(elsewhere)));
    EXPECT_TRUE(backup.log.contains(words::skippedOtherHost(withUser)));
}

// Pages stay on the blog host: a redirect elsewhere fails the page at once, and nothing is asked
// of the other host. A redirect within the blog host is followed, and a picture may move.
TEST_F(HostileServiceTest, ARedirectOffTheBlogHostFailsThePageButNotAPicture) {
    SampleService other;
    ASSERT_TRUE(other.start());
    sample::SampleUser site;
    site.articles = {{QStringLiteral("a"), QStringLiteral("甲"), {}},
                     {QStringLiteral("b"), QStringLiteral("乙"), {}},
                     {QStringLiteral("c"), QStringLiteral("丙"), {}}};
    service.setUser(kUser, site);
    other.setUser(kUser, site);
    const std::string a = SampleService::articlePath(kUser, QStringLiteral("a"));
    const std::string b = SampleService::articlePath(kUser, QStringLiteral("b"));
    const std::string c = SampleService::articlePath(kUser, QStringLiteral("c"));
    const std::string list = SampleService::listPath(kUser, 1);
    const std::string picture = "/alice/pic/item/moved.jpg";
    const QByteArray bytes("\xFF\xD8\xFF\xE0moved", 9);
    other.setFile(picture, bytes);
    const auto redirect = [&](const std::string& from, const QString& to) {
        service.setFault(from, {Fault::Kind::Redirect, 302, to});
    };
    redirect(b, other.baseUrl() + QString::fromStdString(b));
    redirect(list, other.baseUrl() + QString::fromStdString(list));
    redirect(picture, other.baseUrl() + QString::fromStdString(picture));
    // Within the blog host: by path, and absolute with the host in capitals.
    redirect("/moved-a", QString::fromStdString(a));
    redirect("/moved-c", service.baseUrl().toUpper() + QString::fromStdString(c));

    HttpClient http(PageAccess::httpLimits(settings));
    PageAccess pages(http, settings);
    for (const char* path : {"/moved-a", "/moved-c"}) {
        auto got = pages.article(url(path));
        EXPECT_TRUE(got) << path << ": " << got.error().reason().toStdString();
    }
    const auto expectOffHost = [&](const std::string& path, const Failure& error) {
        EXPECT_EQ(error.code(), Failure::OffHost) << path;
        EXPECT_EQ(error.reason(), QStringLiteral("redirected to another host: ") + other.baseUrl() +
                                      QString::fromStdString(path));
        EXPECT_EQ(service.requestCount(), 1u) << path << ": not tried again";
        service.clearRequests();
    };
    service.clearRequests();
    auto article = pages.article(url(b));
    ASSERT_FALSE(article);
    expectOffHost(b, article.error());
    auto links = pages.articleLinks(url(list));
    ASSERT_FALSE(links);
    expectOffHost(list, links.error());
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    auto got = pages.downloadTo(url(picture), file.handle());
    ASSERT_TRUE(got) << got.error().reason().toStdString();
    EXPECT_EQ(test::readAll(file.fileName()), bytes);
    ASSERT_EQ(other.requestCount(), 1u);  // the picture's

    // In a backup the article counts as failed and the run is not complete.
    service.clearFaults();
    redirect(b, other.baseUrl() + QString::fromStdString(b));
    other.clearRequests();
    const test::BackupResult backup = test::runBackup(dir(), kUser, settings);
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_EQ(backup.summary.saved, 2);
    EXPECT_EQ(backup.summary.failed, 1);
    EXPECT_FALSE(backup.summary.complete);
    EXPECT_TRUE(backup.summary.firstFailure.contains(QStringLiteral("redirected to another host")))
        << backup.summary.firstFailure.toStdString();
}

// --- User names ------------------------------------------------------------------------------

TEST(UserNameRefusal, NamesThatBreakAnAddressOrConfigIniAreRefusedNamingTheCharacter) {
    const struct {
        QString name;
        QString named;
    } cases[] = {
        {QStringLiteral("a b"), QStringLiteral("空格")},
        {QStringLiteral("a]b"), QStringLiteral("“]”")},
        {QStringLiteral("[ab"), QStringLiteral("“[”")},
        {QStringLiteral("a\nb"), QStringLiteral("U+000A")},
        {QStringLiteral("a\rb"), QStringLiteral("U+000D")},
        {QStringLiteral("a\tb"), QStringLiteral("U+0009")},
        {QStringLiteral("a?b"), QStringLiteral("“?”")},
        {QStringLiteral("a#b"), QStringLiteral("“#”")},
        {QStringLiteral("a/b"), QStringLiteral("“/”")},
    };
    for (const auto& c : cases) {
        const auto refusal = refusalOf(c.name);
        ASSERT_TRUE(refusal) << c.name.toStdString();
        EXPECT_TRUE(refusal->contains(c.named)) << refusal->toStdString();
        EXPECT_FALSE(refusal->contains(u'\n') || refusal->contains(u'\r'));
    }
}

TEST(UserNameRefusal, TheCliRefusesBeforeAnyFolderOrRequest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const test::CliResult r = test::runCli(
        {QStringLiteral("backup"), QStringLiteral("a b"), QStringLiteral("--dir"), dir.path(),
         QStringLiteral("--blog-host"), QStringLiteral("http://127.0.0.1:9")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.errors.contains(QStringLiteral("空格"))) << r.errors.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
