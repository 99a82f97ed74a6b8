// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "service/ArticleDate.h"
#include "service/Extract.h"
#include "support/Printers.h"

using namespace korvelin;

namespace {

// Feeds small hand-made pages to the extract functions and compares the links, titles, bodies and
// dates they return. Article links and articles are table-driven: a row holds a page and its
// expected result, and one parameterized test runs each row under its own name. Picture links and
// dates are checked in plain tests. The constants and listEntry() build both the pages and the
// expected values, so changing a marker here changes both sides. No network or disk is involved.
const QString kHost = QStringLiteral("http://blog.test");
const QString kPhoto = QStringLiteral("http://photo.test");
// Where an article page's body starts and where it ends.
const QString kBodyStart = QStringLiteral("<div id=m_blog class=modbox");
// The extracted body begins with the start marker itself and stops just before this one. Both
// markers are page text that the extractor has to find literally, so they must match what it looks
// for.
const QString kBodyEnd = QStringLiteral("<div class=opt id=blogOpt>");

// One entry of a list page, linking to `href`.
QString listEntry(const QString& href) {
    // Between the end of the div tag and the link stand exactly nine characters, the opening of
    // the anchor up to and including its quote. The extractor skips that many without looking at
    // them, so a changed entry layout here would shift the links it finds.
    return QStringLiteral("<div class=tit><a href=\"%1\" target=_blank>t</a></div>").arg(href);
}

// The expected list holds full addresses in page order, repeats included. An empty list means that
// the page names no article.
struct ArticleLinksCase {
    const char* name;
    QString page;
    QStringList expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would show the raw bytes of the row.
void PrintTo(const ArticleLinksCase& c, std::ostream* os) {
    *os << c.name;
}

class ArticleLinksTest : public ::testing::TestWithParam<ArticleLinksCase> {};

TEST_P(ArticleLinksTest, ExtractsLinksAfterTheHeaderMarker) {
    const extract::ArticleLinks links = extract::articleLinks(GetParam().page, kHost);
    EXPECT_EQ(links.addresses.toList(), GetParam().expected);
    // Holds for every row, so a link that is dropped as empty or unfinished must not turn up in
    // this second list either.
    EXPECT_TRUE(links.elsewhere.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleLinksTest,
    ::testing::Values(
        ArticleLinksCase{"Empty", QString(), {}},
        ArticleLinksCase{
            "OnlyTheHeaderMarker", listEntry(QStringLiteral("/a/blog/item/x.html")), {}},
        ArticleLinksCase{"ThreeMarkersTwoLinks",
                         QStringLiteral("<div class=tit>文章</div>") +
                             listEntry(QStringLiteral("/alice/blog/item/abc.html")) +
                             listEntry(QStringLiteral("/alice/blog/item/def.html")),
                         {kHost + QStringLiteral("/alice/blog/item/abc.html"),
                          kHost + QStringLiteral("/alice/blog/item/def.html")}},
        ArticleLinksCase{"DuplicatesKept",
                         QStringLiteral("<div class=tit>") + listEntry(QStringLiteral("/x")) +
                             listEntry(QStringLiteral("/x")),
                         {kHost + QStringLiteral("/x"), kHost + QStringLiteral("/x")}},
        // An empty link names no article.
        ArticleLinksCase{
            "EmptyHrefLeftOut", QStringLiteral("<div class=tit>") + listEntry(QString()), {}},
        ArticleLinksCase{"NoClosingQuoteLeftOut",
                         QStringLiteral("<div class=tit><div class=tit><a href=\"/a/b"),
                         {}},
        ArticleLinksCase{
            "MarkerAtTheVeryEnd", QStringLiteral("<div class=tit>x<div class=tit>"), {}},
        // Exactly nine characters are skipped, whatever they are; a relative link is resolved.
        ArticleLinksCase{"NineCharactersSkipped",
                         QStringLiteral("<div class=tit><div class=tit>123456789link\"rest"),
                         {kHost + QStringLiteral("/link")}},
        // As a browser reads an href: tab, CR and LF go wherever they stand, other controls
        // and spaces only at the ends; a link of nothing else names no article.
        ArticleLinksCase{"LineBreaksAndTabsDropped",
                         QStringLiteral("<div class=tit>") +
                             listEntry(QStringLiteral("\r\n/alice/blog/item/a.html\r\n")) +
                             listEntry(QStringLiteral("/alice/blog/it\tem/b.ht\nml")) +
                             listEntry(QStringLiteral(" \x01/alice/blog/item/c d.html\x1f ")) +
                             listEntry(QStringLiteral("\t\r\n ")),
                         {kHost + QStringLiteral("/alice/blog/item/a.html"),
                          kHost + QStringLiteral("/alice/blog/item/b.html"),
                          kHost + QStringLiteral("/alice/blog/item/c d.html")}},
        ArticleLinksCase{
            "AbsoluteLinkWithALineBreak",
            QStringLiteral("<div class=tit>") +
                listEntry(QStringLiteral("\nhttp://blog.test/alice/blog/item/a.html\r\n")),
            {kHost + QStringLiteral("/alice/blog/item/a.html")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The body and hasBody are separate expectations because text may come back without a real body:
// NoBodyStart expects some text together with false. The user stands last with a default, so only
// a row about another blog has to give it.
struct ArticleCase {
    const char* name;
    QString page;
    QString title;
    QString body;
    bool hasBody;
    QString user = QStringLiteral("alice");  // whose blog the page is on
};

void PrintTo(const ArticleCase& c, std::ostream* os) {
    *os << c.name;
}

class ArticleExtractTest : public ::testing::TestWithParam<ArticleCase> {};

TEST_P(ArticleExtractTest, ExtractsTitleAndBody) {
    // The user is needed to cut the title: "My day_alice_blog" on alice's blog gives "My day",
    // while "a_b" does not carry her name and stays whole. An underscore alone therefore ends no
    // title.
    const auto article = extract::article(GetParam().page, GetParam().user);
    EXPECT_EQ(article.title, GetParam().title);
    EXPECT_EQ(article.body, GetParam().body);
    EXPECT_EQ(article.hasBody, GetParam().hasBody);
}

// In NoBodyStart the expected text is 14 characters long: 3 of "a_b", 8 of the closing title tag,
// 2 of "xy" and the first one of the end marker. In NoTitleElement the digits 1 to 6 are dropped;
// the rest still holds both markers, so the body is found although the title is empty. Markers in
// the wrong order count as no body. SurrogatePairs has such a character in the title and in the
// body, where counting it as one unit would cut the text short.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleExtractTest,
    ::testing::Values(
        ArticleCase{"Regular",
                    QStringLiteral("<html><title>My day_alice_blog</title>") + kBodyStart +
                        QStringLiteral(">text</div>") + kBodyEnd,
                    QStringLiteral("My day"), kBodyStart + QStringLiteral(">text</div>"), true},
        ArticleCase{"Chinese",
                    QStringLiteral("<title>春天的故事_张三_示例博客</title>") + kBodyStart +
                        QStringLiteral(">正文") + kBodyEnd,
                    QStringLiteral("春天的故事"), kBodyStart + QStringLiteral(">正文"), true,
                    QStringLiteral("张三")},
        // Without the user's suffix the title runs up to "</title>".
        ArticleCase{"NoUnderscoreInTitle",
                    QStringLiteral("<title>No underscore</title><body>") + kBodyStart +
                        QStringLiteral(">b") + kBodyEnd,
                    QStringLiteral("No underscore"), kBodyStart + QStringLiteral(">b"), true},
        ArticleCase{"NoUnderscoreAnywhere", QStringLiteral("<title>plain</title>"),
                    QStringLiteral("plain"), QString(), false},
        ArticleCase{"TitleStartsWithUnderscore", QStringLiteral("<title>_x_y</title>"),
                    QStringLiteral("_x_y"), QString(), false},
        ArticleCase{"NoBodyEnd",
                    QStringLiteral("<title>a_b</title>") + kBodyStart + QStringLiteral(">body"),
                    QStringLiteral("a_b"), QString(), false},
        ArticleCase{"BodyEndBeforeStart",
                    QStringLiteral("<title>a_b</title>") + kBodyEnd + kBodyStart,
                    QStringLiteral("a_b"), QString(), false},
        // kBodyStart missing: the first b characters of the text after <title>, up to and including
        // the first character of kBodyEnd.
        ArticleCase{"NoBodyStart", QStringLiteral("<title>a_b</title>xy") + kBodyEnd,
                    QStringLiteral("a_b"), QStringLiteral("a_b</title>xy<"), false},
        // Without <title> the first six characters of the page are dropped, and there is no
        // title.
        ArticleCase{"NoTitleElement", QStringLiteral("123456ab_c") + kBodyStart + kBodyEnd,
                    QString(), kBodyStart, true},
        ArticleCase{"EmptyPage", QString(), QString(), QString(), false},
        // Positions are UTF-16 code units: a character outside the BMP is two of them.
        ArticleCase{
            "SurrogatePairs",
            QStringLiteral("<title>😀 day</title>") + kBodyStart + QStringLiteral("😀") + kBodyEnd,
            QStringLiteral("😀 day"), kBodyStart + QStringLiteral("😀"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureLinks, TakesTheTextBetweenMarkerAndQuote) {
    // The middle entry lies on another host and must be passed over without disturbing the one
    // after it.
    const QString page = QStringLiteral(
        "{psrc:\"http://photo.test/a/abpic/item/1.jpg\"},{psrc:\"http://other.test/x.jpg\"},"
        "{psrc:\"http://photo.test/a/abpic/item/2.jpg\"}");
    EXPECT_EQ(extract::pictureLinks(page, kPhoto),
              (QStringList{kPhoto + QStringLiteral("/a/abpic/item/1.jpg"),
                           kPhoto + QStringLiteral("/a/abpic/item/2.jpg")}));
    EXPECT_TRUE(extract::pictureLinks(QStringLiteral("no pictures"), kPhoto).isEmpty());
    // Unlike an article link, a picture link without its closing quote is not left out: only the
    // bare host comes back, and the text after it is lost.
    EXPECT_EQ(extract::pictureLinks(QStringLiteral("psrc:\"http://photo.test/tail"), kPhoto),
              QStringList{kPhoto});
    // The tab inside the link and the line break before the quote are dropped, as they are for
    // article links.
    EXPECT_EQ(
        extract::pictureLinks(QStringLiteral("psrc:\"http://photo.test/a/\tb.jpg\r\n\""), kPhoto),
        QStringList{kPhoto + QStringLiteral("/a/b.jpg")});
}

}  // namespace

namespace {

// The date line counts only where the service puts it, first in the body, and only when its
// text is a real date: a row of the contents page shows it as it stands.
TEST(ArticleDate, TakenOnlyFromTheBodysOwnDateLineAndOnlyWhenItIsADate) {
    // This start tag is closed, unlike kBodyStart, because the date line has to follow it
    // directly.
    const QString start = QStringLiteral("<div id=m_blog class=modbox>");
    const QString text = QStringLiteral("\r\n<div id=blog_text class=cnt><p>正文</p></div>");
    // Puts the line where it counts, right after the start tag and before the text. Rows about a
    // misplaced or unfinished line build their body by hand instead.
    const auto dated = [&](const QString& line) {
        return start + QStringLiteral("<div class=date>") + line + QStringLiteral("</div>") + text;
    };
    // An empty date means that the line is refused. An accepted one comes back as written, only
    // trimmed: 2026-1-5 is not padded to 2026-01-05. The rows fix the form: four digits for the
    // year, one or two for month, day and hour, exactly two for minute and second, with time and
    // seconds optional. The values must exist too, so 30 February and hour 24 fail. The megabyte
    // row is 1,048,576 nines, a long text that must simply give no date.
    struct Case {
        const char* name;
        QString body, date;
    } cases[] = {
        {"date and time", dated(QStringLiteral("2026-12-01 08:00")),
         QStringLiteral("2026-12-01 08:00")},
        {"seconds, spaces around", dated(QStringLiteral(" 2026-1-5 23:59:59\r\n")),
         QStringLiteral("2026-1-5 23:59:59")},
        {"a day only", dated(QStringLiteral("2026-12-01")), QStringLiteral("2026-12-01")},
        {"after a line break", start + QStringLiteral("\r\n<div class=date>2026-12-01</div>"),
         QStringLiteral("2026-12-01")},
        {"no such day", dated(QStringLiteral("2026-02-30 08:00")), QString()},
        {"no such hour", dated(QStringLiteral("2026-12-01 24:00")), QString()},
        {"an hour of one digit", dated(QStringLiteral("2026-12-01 8:05")),
         QStringLiteral("2026-12-01 8:05")},
        {"a minute of one digit", dated(QStringLiteral("2026-12-01 08:5")), QString()},
        {"a second of one digit", dated(QStringLiteral("2026-12-01 08:05:5")), QString()},
        {"a year of five digits", dated(QStringLiteral("20261-12-01")), QString()},
        {"a month of three digits", dated(QStringLiteral("2026-012-01")), QString()},
        {"a T between", dated(QStringLiteral("2026-12-01T08:00")), QString()},
        {"a sign before", dated(QStringLiteral("+2026-12-01")), QString()},
        {"more after", dated(QStringLiteral("2026-12-01 08:00 上午")), QString()},
        {"markup", dated(QStringLiteral("<b>2026-12-01</b>")), QString()},
        {"a script", dated(QStringLiteral("<script>alert(1)</script>")), QString()},
        {"words", dated(QStringLiteral("昨天")), QString()},
        {"a megabyte of text", dated(QString(1 << 20, u'9')), QString()},
        {"no line end", start + QStringLiteral("<div class=date>2026-12-01"), QString()},
        {"no date line", start + text, QString()},
        {"a date line inside the text",
         start + text + QStringLiteral("<div class=date>2026-12-01</div>"), QString()},
        {"no body", QString(), QString()},
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed name tells which row it
    // was.
    for (const Case& c : cases) EXPECT_EQ(extract::articleDate(c.body), c.date) << c.name;
}

}  // namespace
