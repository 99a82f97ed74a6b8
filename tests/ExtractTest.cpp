#include <gtest/gtest.h>

#include "page/Extract.h"
#include "support/Printers.h"

using namespace korvelin;

namespace {

const QString kHost = QStringLiteral("http://blog.test");
const QString kPhoto = QStringLiteral("http://photo.test");
const QString M1 = QStringLiteral("<div id=m_blog class=modbox");
const QString M2 = QStringLiteral("<div class=opt id=blogOpt>");

QString tit(const QString& href) {
    return QStringLiteral("<div class=tit><a href=\"%1\" target=_blank>t</a></div>").arg(href);
}

struct UrlsCase {
    const char* name;
    QString page;
    QStringList expected;
};

void PrintTo(const UrlsCase& c, std::ostream* os) {
    *os << c.name;
}

class GetUrlsTest : public ::testing::TestWithParam<UrlsCase> {};

TEST_P(GetUrlsTest, ExtractsLinksAfterTheHeaderMarker) {
    EXPECT_EQ(extract::articleLinks(GetParam().page, kHost), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetUrlsTest,
    ::testing::Values(
        UrlsCase{"Empty", QString(), {}},
        UrlsCase{"OnlyTheHeaderMarker", tit(QStringLiteral("/a/blog/item/x.html")), {}},
        UrlsCase{"ThreeMarkersTwoLinks",
                 QStringLiteral("<div class=tit>文章</div>") +
                     tit(QStringLiteral("/alice/blog/item/abc.html")) +
                     tit(QStringLiteral("/alice/blog/item/def.html")),
                 {kHost + QStringLiteral("/alice/blog/item/abc.html"),
                  kHost + QStringLiteral("/alice/blog/item/def.html")}},
        UrlsCase{"DuplicatesKept",
                 QStringLiteral("<div class=tit>") + tit(QStringLiteral("/x")) +
                     tit(QStringLiteral("/x")),
                 {kHost + QStringLiteral("/x"), kHost + QStringLiteral("/x")}},
        UrlsCase{"EmptyHrefGivesTheHostAlone",
                 QStringLiteral("<div class=tit>") + tit(QString()),
                 {kHost}},
        UrlsCase{"NoClosingQuoteGivesTheHostAlone",
                 QStringLiteral("<div class=tit><div class=tit><a href=\"/a/b"),
                 {kHost}},
        UrlsCase{"MarkerAtTheVeryEnd", QStringLiteral("<div class=tit>x<div class=tit>"), {kHost}},
        // Exactly nine characters are skipped, whatever they are.
        UrlsCase{"NineCharactersSkipped",
                 QStringLiteral("<div class=tit><div class=tit>123456789link\"rest"),
                 {kHost + QStringLiteral("link")}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ContentCase {
    const char* name;
    QString page;
    QString title;
    QString body;
    bool hasBody;
};

void PrintTo(const ContentCase& c, std::ostream* os) {
    *os << c.name;
}

class GetContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(GetContentTest, ExtractsTitleAndBody) {
    const auto article = extract::article(GetParam().page);
    EXPECT_EQ(article.title, GetParam().title);
    EXPECT_EQ(article.body, GetParam().body);
    EXPECT_EQ(article.hasBody, GetParam().hasBody);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetContentTest,
    ::testing::Values(
        ContentCase{"Regular",
                    QStringLiteral("<html><title>My day_alice_blog</title>") + M1 +
                        QStringLiteral(">text</div>") + M2,
                    QStringLiteral("My day"), M1 + QStringLiteral(">text</div>"), true},
        ContentCase{"Chinese",
                    QStringLiteral("<title>春天的故事_张三_示例博客</title>") + M1 +
                        QStringLiteral(">正文") + M2,
                    QStringLiteral("春天的故事"), M1 + QStringLiteral(">正文"), true},
        // Without "_" in the title element the title runs on to the first "_" of the page:
        // the one in "m_blog".
        ContentCase{
            "NoUnderscoreInTitle",
            QStringLiteral("<title>No underscore</title><body>") + M1 + QStringLiteral(">b") + M2,
            QStringLiteral("No underscore</title><body><div id=m"), M1 + QStringLiteral(">b"),
            true},
        ContentCase{"NoUnderscoreAnywhere", QStringLiteral("<title>plain</title>"), QString(),
                    QString(), false},
        ContentCase{"TitleStartsWithUnderscore", QStringLiteral("<title>_x_y</title>"), QString(),
                    QString(), false},
        ContentCase{"NoBodyEnd",
                    QStringLiteral("<title>a_b</title>") + M1 + QStringLiteral(">body"),
                    QStringLiteral("a"), QString(), false},
        ContentCase{"BodyEndBeforeStart", QStringLiteral("<title>a_b</title>") + M2 + M1,
                    QStringLiteral("a"), QString(), false},
        // M1 missing: the first b characters of the text after <title>, up to and including
        // the first character of M2.
        ContentCase{"NoBodyStart", QStringLiteral("<title>a_b</title>xy") + M2, QStringLiteral("a"),
                    QStringLiteral("a_b</title>xy<"), false},
        // Without <title> the first six characters of the page are dropped.
        ContentCase{"NoTitleElement", QStringLiteral("123456ab_c") + M1 + M2, QStringLiteral("ab"),
                    M1, true},
        ContentCase{"EmptyPage", QString(), QString(), QString(), false},
        // Positions are UTF-16 code units: a character outside the BMP is two of them.
        ContentCase{"SurrogatePairs",
                    QStringLiteral("<title>😀 day_x") + M1 + QStringLiteral("😀") + M2,
                    QStringLiteral("😀 day"), M1 + QStringLiteral("😀"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetPicUrls, TakesTheTextBetweenMarkerAndQuote) {
    const QString page = QStringLiteral(
        "{psrc:\"http://photo.test/a/abpic/item/1.jpg\"},{psrc:\"http://other.test/x.jpg\"},"
        "{psrc:\"http://photo.test/a/abpic/item/2.jpg\"}");
    EXPECT_EQ(extract::pictureLinks(page, kPhoto),
              (QStringList{kPhoto + QStringLiteral("/a/abpic/item/1.jpg"),
                           kPhoto + QStringLiteral("/a/abpic/item/2.jpg")}));
    EXPECT_TRUE(extract::pictureLinks(QStringLiteral("no pictures"), kPhoto).isEmpty());
    EXPECT_EQ(extract::pictureLinks(QStringLiteral("psrc:\"http://photo.test/tail"), kPhoto),
              QStringList{kPhoto});
}

}  // namespace
