// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "archive/ArticlePage.h"
#include "run/UserName.h"
#include "support/Files.h"
#include "support/Printers.h"

using namespace korvelin;

using korvelin::test::readAll;

// A # becomes Sharp and angle brackets become round ones, while slashes, colons, question marks,
// asterisks, quotes, bars and a zero character are dropped: 1 a/b: c? gives 1 ab c. A percent sign
// stays, and so does a dot or a space at the end.
TEST(FileNameRule, MakesStemsTheFileSystemTakes) {
    struct Case {
        QString title;
        QString stem;
    } cases[] = {
        {QStringLiteral("1 a/b: c?"), QStringLiteral("1 ab c")},
        {QStringLiteral("5 Q&A #3 <new>"), QStringLiteral("5 Q&A Sharp3 (new)")},
        {QStringLiteral("2 100% done."), QStringLiteral("2 100% done.")},
        {QStringLiteral("3 *\"|\\x"), QStringLiteral("3 x")},
        {QStringLiteral("4 a") + QChar(0) + QStringLiteral("b"), QStringLiteral("4 ab")},
        {QStringLiteral("7 "), QStringLiteral("7 ")},
    };
    for (const auto& c : cases) EXPECT_EQ(fileNameStem(c.title), c.stem);
}

TEST(FileNameRule, CutsLongNamesAtACharacterBoundary) {
    // 3 bytes per character in UTF-8, 4 for the emoji: the cut must not split either.
    for (const QString& unit : {QStringLiteral("长"), QStringLiteral("😀"), QStringLiteral("a")}) {
        const QString stem = fileNameStem(QStringLiteral("12 ") + unit.repeated(300));
        const QByteArray name = (stem + QStringLiteral(".html")).toUtf8();
        EXPECT_LE(name.size(), 255);
        // The limit is on the whole name, so .html leaves 250 bytes for the stem, and 12 with its
        // space takes 3 of them. The other 247 hold 82 three-byte characters (a name of 254
        // bytes), 61 emoji (252) or 247 letters (255). At most 3 bytes stay unused, hence this
        // lower bound.
        EXPECT_GT(name.size(), 255 - 4);
        EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name);  // valid UTF-8 all through
        EXPECT_TRUE(stem.startsWith(QStringLiteral("12 ") + unit));
    }
}

// Title and body go in exactly as given: markup and entities in the title are not escaped again,
// and the lone line feed in the body stays, though the page's own lines end in CR LF. No line end
// follows the closing html tag.
TEST(ArticlePage, HasExactlyTheseBytes) {
    const QByteArray expected =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
        "<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
        "<title>1 a<b>&amp; 春</title>\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "<div id=m_blog class=modbox>正文\n</div>\r\n"
        "</body>\r\n"
        "</html>";
    EXPECT_EQ(articlePageBytes(QStringLiteral("1 a<b>&amp; 春"),
                               QStringLiteral("<div id=m_blog class=modbox>正文\n</div>")),
              expected);
}

// Both titles give the stem 1 ab, so the content decides: the same article finds its page and
// reports existed, another one takes the next name, 1 ab (2).
TEST(writeArticlePage, WritesOnceAndNeverOverwrites) {
    QTemporaryDir dir;
    auto first = writeArticlePage(QStringLiteral("one"), QStringLiteral("1 a/b"), dir.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stem, QStringLiteral("1 ab"));
    EXPECT_FALSE(first->existed);
    auto again = writeArticlePage(QStringLiteral("one"), QStringLiteral("1 a/b"), dir.path());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->existed);
    EXPECT_EQ(again->stem, QStringLiteral("1 ab"));
    auto other = writeArticlePage(QStringLiteral("two"), QStringLiteral("1 ab"), dir.path());
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->existed);
    EXPECT_EQ(other->stem, QStringLiteral("1 ab (2)"));

    QFile page(dir.filePath(QStringLiteral("1 ab.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("\r\none\r\n"));
    // Hidden files are listed too, so a temporary file left behind would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(writeArticlePage, AnotherArticleUnderTheSameNameTakesTheNextFreeNameEvenInARace) {
    QTemporaryDir dir;
    auto older = writeArticlePage(QStringLiteral("older"), QStringLiteral("1 t"), dir.path());
    ASSERT_TRUE(older);
    // Each writer fills only its own slot, so the slots need no lock. They start as failures, so
    // one left unfilled is caught by the ASSERT below.
    std::vector<Expected<SavedPage>> saved(8, Failure{});
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all eight
        // writers before saved is read.
        std::vector<std::jthread> writers;
        for (size_t i = 0; i < saved.size(); ++i)
            writers.emplace_back([&, i] {
                saved[i] = writeArticlePage(QStringLiteral("body %1").arg(i), QStringLiteral("1 t"),
                                            dir.path());
            });
    }
    QSet<QString> stems;
    for (size_t i = 0; i < saved.size(); ++i) {
        ASSERT_TRUE(saved[i]);
        EXPECT_FALSE(saved[i]->existed);
        stems.insert(saved[i]->stem);
        EXPECT_EQ(readAll(dir.filePath(saved[i]->stem + QStringLiteral(".html"))),
                  articlePageBytes(QStringLiteral("1 t"), QStringLiteral("body %1").arg(i)));
    }
    EXPECT_EQ(stems.size(), 8);
    // The older page holds 1 t itself, so the eight writers must end up with (2) to (9), without a
    // gap.
    for (int k = 2; k <= 9; ++k)
        EXPECT_TRUE(stems.contains(QStringLiteral("1 t (%1)").arg(k))) << k;
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("1 t.html"))),
              articlePageBytes(QStringLiteral("1 t"), QStringLiteral("older")));

    // The same article again finds its own page, wherever it stands, and keeps it.
    auto again = writeArticlePage(QStringLiteral("body 5"), QStringLiteral("1 t"), dir.path());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->existed);
    // Which number body 5 got depends on the race, so the expected stem comes from its writer's
    // result.
    EXPECT_EQ(again->stem, saved[5]->stem);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 9);
}

TEST(writeArticlePage, AnotherNameForALongTitleStillFits) {
    QTemporaryDir dir;
    const QString title = QStringLiteral("1 ") + QStringLiteral("长").repeated(300);
    ASSERT_TRUE(writeArticlePage(QStringLiteral("one"), title, dir.path()));
    auto second = writeArticlePage(QStringLiteral("two"), title, dir.path());
    ASSERT_TRUE(second);
    const QByteArray name = (second->stem + QStringLiteral(".html")).toUtf8();
    EXPECT_LE(name.size(), 255);
    // The suffix takes 4 of the stem's 250 bytes, so the title is cut further to make room: 2
    // bytes for the number and space, 81 characters of 3 bytes, the suffix and .html make 254.
    EXPECT_TRUE(name.endsWith("长 (2).html"));
    EXPECT_EQ(readAll(dir.filePath(second->stem + QStringLiteral(".html"))),
              articlePageBytes(title, QStringLiteral("two")));
}

TEST(writeArticlePage, AFolderThatCannotBeWrittenIsAFailureNamingTheFile) {
    QTemporaryDir dir;
    auto saved = writeArticlePage(QStringLiteral("x"), QStringLiteral("1 t"),
                                  dir.filePath(QStringLiteral("missing")));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().reason().contains(QStringLiteral("1 t.html")));
}

TEST(UserName, TrimsControlCharactersAndRefusesNamesThatLeaveTheFolder) {
    // The literal is split because a is a hex digit: in one piece, the \x01 escape would swallow
    // the first letter of alice.
    EXPECT_EQ(trimUserName(QStringLiteral(" \t\x01"
                                          "alice \r\n")),
              QStringLiteral("alice"));
    EXPECT_EQ(trimUserName(QStringLiteral("   ")), QString());
    EXPECT_EQ(trimUserName(QStringLiteral(" a b ")), QStringLiteral("a b"));
    // Refused are the two names that mean a folder itself or its parent, and names with either
    // slash or a zero character. Three dots, a leading dot and percent signs pass.
    for (const QString& bad : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("..\\x"), QStringLiteral("a") + QChar(0)})
        EXPECT_TRUE(refusalOf(bad).has_value()) << bad.toStdString();
    for (const QString& good :
         {QStringLiteral("alice"), QStringLiteral("..."), QStringLiteral("%D5%C5"),
          QStringLiteral("张三"), QStringLiteral(".hidden")})
        EXPECT_FALSE(refusalOf(good).has_value()) << good.toStdString();
}
