// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "archive/RecordLine.h"
#include "archive/SavedRecord.h"
#include "archive/SavedRecordIndex.h"
#include "support/Entries.h"
#include "support/Printers.h"

using namespace korvelin;

namespace {

const QDateTime kAt(QDate(2026, 12, 15), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);

// An article's second line under another host, a line without a page file, one that lists
// nothing, an escaped tab, a CRLF line end.
const QByteArray kMixedLines =
    "# comment\n"
    "2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/a.html\t1 甲.html\t1 甲\n"
    "2026-12-01T08:00:00+08:00\thttp://other/u/blog/item/a.html\t9 重复.html\t9 重复\n"
    "2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/b.html\n"
    "not a line\n"
    "2026-12-02T08:00:00+08:00\thttp://h/u/blog/item/c.html\t2 丙\\t制表.html\r\n";

class SavedRecordTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("saved.tsv")); }
    void write(const QByteArray& text) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray read() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static ArticleEntry entry(const QString& id, const QString& title) {
        return test::recorded(
            kAt, QStringLiteral("http://h/u/blog/item/") + id + QStringLiteral(".html"),
            title + QStringLiteral(".html"), title);
    }

    QTemporaryDir dir;
};

TEST_F(SavedRecordTest, OnlyTheFirstLineOfAnArticleCountsAndALineWithoutAFileIsNoPage) {
    write(kMixedLines);
    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record.entry(0).fileName, QStringLiteral("1 甲.html"));
    EXPECT_EQ(record.entry(1).fileName, QStringLiteral("2 丙\t制表.html"));
    EXPECT_EQ(record.entry(1).title, QString());  // an older line of three fields
    EXPECT_EQ(record.savedAt(1),
              QDateTime(QDate(2026, 12, 2), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600));
    EXPECT_TRUE(record.contains(u"HTTP://Elsewhere/u/blog/item/a.html"));
    EXPECT_TRUE(record.contains(u"http://h/u/blog/item/b.html"));
    EXPECT_FALSE(record.find(u"http://h/u/blog/item/b.html").has_value());
    EXPECT_EQ(record.find(u"/u/blog/item/a.html")->title, QStringLiteral("1 甲"));
    EXPECT_FALSE(record.contains(u"http://h/u/blog/item/d.html"));
}

TEST_F(SavedRecordTest, LinesAnotherRunWroteMeanwhileStayAheadAndEachArticleIsWrittenOnce) {
    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());  // no file yet
    record.add(entry(QStringLiteral("x"), QStringLiteral("1 新\n行")));
    record.add(entry(QStringLiteral("y"), QStringLiteral("2 乙")));
    record.add(entry(QStringLiteral("x"), QStringLiteral("3 又一次")));
    // Meanwhile another run wrote the file, y among its lines.
    const QByteArray theirs =
        "# theirs\n2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/y.html\t7 乙.html\t7 乙";
    write(theirs);

    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(read(), theirs +
                          "\n2026-12-15T08:00:00+08:00\thttp://h/u/blog/item/x.html\t1 "
                          "新\\n行.html\t1 新\\n行\n");
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record.entry(1).title, QStringLiteral("1 新\n行"));

    // Nothing new: the file is not written again.
    const QByteArray before = read();
    record.add(entry(QStringLiteral("y"), QStringLiteral("8 乙")));
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(read(), before);

    // Without another writer, the record's own lines and the new ones.
    record.add(entry(QStringLiteral("z"), QStringLiteral("4 丁")));
    ASSERT_TRUE(record.save().ok());
    SavedRecord again(path());
    ASSERT_TRUE(again.load().ok());
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again.entry(2).address, QStringLiteral("http://h/u/blog/item/z.html"));
    EXPECT_EQ(again.entry(2).savedAt, kAt);
}

// An article's date is a line of its own after the article's line, moved with it when another
// run wrote the file meanwhile; to a reader that knows no date lines (1.7.0 reads lines as
// record::fieldsOf and record::pathOf do) it is a comment: every article is there, with its title
// as it was.
TEST_F(SavedRecordTest, ADateLineFollowsItsArticleAndIsACommentToOlderReaders) {
    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());
    const auto dated = [](const QString& id, const QString& title, const QString& date) {
        ArticleEntry e = entry(id, title);
        e.date = date;
        return e;
    };
    record.add(
        dated(QStringLiteral("x"), QStringLiteral("1 甲"), QStringLiteral("2026-12-01 08:00")));
    record.add(entry(QStringLiteral("y"), QStringLiteral("2 乙")));
    record.add(dated(QStringLiteral("y"), QStringLiteral("4 乙"), QStringLiteral("2026-11-30")));
    record.add(
        dated(QStringLiteral("z"), QStringLiteral("3 丙"), QStringLiteral("2026-11-29 07:00")));
    const QByteArray theirs =
        "# theirs\n2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/w.html\t7 "
        "丁.html\t7 丁\n";
    write(theirs);
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(read(),
              theirs +
                  "2026-12-15T08:00:00+08:00\thttp://h/u/blog/item/x.html\t1 甲.html\t1 甲\n"
                  "#date\t2026-12-01 08:00\n"
                  "2026-12-15T08:00:00+08:00\thttp://h/u/blog/item/y.html\t2 乙.html\t2 乙\n"
                  "2026-12-15T08:00:00+08:00\thttp://h/u/blog/item/z.html\t3 丙.html\t3 丙\n"
                  "#date\t2026-11-29 07:00\n");

    SavedRecord again(path());
    ASSERT_TRUE(again.load().ok());
    ASSERT_EQ(again.size(), 4u);
    const QStringList dates = {QString(), QStringLiteral("2026-12-01 08:00"), QString(),
                               QStringLiteral("2026-11-29 07:00")};
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again.entry(i).date, dates[int(i)]) << i;
    EXPECT_EQ(again.find(u"/u/blog/item/z.html")->date, QStringLiteral("2026-11-29 07:00"));

    QStringList titles;
    for (const QByteArray& line : read().split('\n')) {
        if (record::pathOf(line).isEmpty()) continue;
        titles << record::text(record::fieldsOf(line).title);
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("7 丁"), QStringLiteral("1 甲"),
                                   QStringLiteral("2 乙"), QStringLiteral("3 丙")}));
}

TEST_F(SavedRecordTest, AFirstSaveStartsWithTheHeaderLine) {
    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());
    record.add(entry(QStringLiteral("a"), QStringLiteral("1 甲")));
    ASSERT_TRUE(record.save().ok());
    EXPECT_TRUE(read().startsWith("# Saved articles: "));
    EXPECT_TRUE(read().endsWith("\t1 甲.html\t1 甲\n"));
}

// The contents page is written from the record as it stands after the save, so lines another
// writer added count even when this run adds none.
TEST_F(SavedRecordTest, ASaveWithNothingNewStillTakesInAnotherWritersLines) {
    write("# c\n2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/a.html\t1 甲.html\t1 甲\n");
    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());
    write(read() + "2026-12-02T08:00:00+08:00\thttp://h/u/blog/item/b.html\t2 乙.html\t2 乙\n");
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(record.size(), 2u);
    EXPECT_TRUE(record.contains(u"/u/blog/item/b.html"));
}

TEST_F(SavedRecordTest, ALastLineWithoutItsLineEndKeepsItsArticleAndGetsTheLineEnd) {
    const QByteArray cut = "# c\n2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/a.html";
    write(cut);
    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());
    record.add(entry(QStringLiteral("a"), QStringLiteral("1 甲")));
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(read(), cut);  // the article is listed already: nothing to write

    record.add(entry(QStringLiteral("b"), QStringLiteral("2 乙")));
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(read(),
              cut + "\n2026-12-15T08:00:00+08:00\thttp://h/u/blog/item/b.html\t2 乙.html\t2 乙\n");
}

}  // namespace

namespace {

// The index a check streams the record through answers as the record does, from the file.
TEST_F(SavedRecordTest, TheStreamedIndexReadsTheRecordAsTheRecordDoes) {
    write(kMixedLines + "2026-12-03T08:00:00+08:00\thttp://h/u/blog/item/d.html\t3 丁.html\t3 丁");
    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());
    SavedRecordIndex index(path());
    ASSERT_TRUE(index.load().ok());

    std::vector<ArticleEntry> streamed;
    ASSERT_TRUE(index.forEachPage([&](const ArticleEntry& e) { streamed.push_back(e); }).ok());
    ASSERT_EQ(streamed.size(), record.size());
    for (size_t i = 0; i < streamed.size(); ++i) {
        EXPECT_EQ(streamed[i].fileName, record.entry(i).fileName);
        EXPECT_EQ(streamed[i].address, record.entry(i).address);
        EXPECT_EQ(streamed[i].title, record.entry(i).title);
        EXPECT_EQ(streamed[i].savedAt, record.entry(i).savedAt);
    }
    for (const char16_t* address : {u"HTTP://Elsewhere/u/blog/item/a.html", u"/u/blog/item/b.html",
                                    u"/u/blog/item/d.html", u"/u/blog/item/e.html"})
        EXPECT_EQ(index.contains(address), record.contains(address))
            << QStringView(address).toString().toStdString();
    EXPECT_EQ(index.entryOfFile(u"1 甲.html")->address,
              QStringLiteral("http://h/u/blog/item/a.html"));
    EXPECT_EQ(index.entryOfFile(u"3 丁.html")->title, QStringLiteral("3 丁"));
    EXPECT_FALSE(index.entryOfFile(u"9 重复.html").has_value());  // not the article's first line
    EXPECT_FALSE(index.entryOfFile(u"4 戊.html").has_value());

    SavedRecordIndex none(dir.filePath(QStringLiteral("none.tsv")));
    ASSERT_TRUE(none.load().ok());
    EXPECT_TRUE(none.empty());
}

// A line longer than any record line (100 KiB of a title run on, or bytes that are no text) is
// damage: the record reads around it without holding it, a check names it by its number, and a
// save keeps it where it stands, for the user to see.
TEST_F(SavedRecordTest, ALineTooLongIsNamedAndKeptButNeverHeld) {
    const QByteArray longLine = "2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/x.html\tx.html\t" +
                                QByteArray(100 * 1024, 'x') + '\n';
    const QByteArray text =
        "# c\n"
        "2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/a.html\t1 甲.html\t1 甲\n" +
        longLine + "2026-12-01T08:00:00+08:00\thttp://h/u/blog/item/b.html\t2 乙.html\t2 乙\n" +
        QByteArray(3 << 20, '\0');  // and megabytes without a line end
    write(text);

    SavedRecordIndex index(path());
    ASSERT_TRUE(index.load().ok());
    EXPECT_EQ(index.longLines(), (std::vector<qint64>{3, 5}));
    EXPECT_FALSE(index.contains(u"/u/blog/item/x.html"));
    EXPECT_TRUE(index.contains(u"/u/blog/item/b.html"));

    SavedRecord record(path());
    ASSERT_TRUE(record.load().ok());
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record.entry(1).fileName, QStringLiteral("2 乙.html"));
    EXPECT_FALSE(record.contains(u"/u/blog/item/x.html"));
    record.add(entry(QStringLiteral("c"), QStringLiteral("3 丙")));
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(read(),
              text + "\n2026-12-15T08:00:00+08:00\thttp://h/u/blog/item/c.html\t3 丙.html\t3 丙\n");
    EXPECT_EQ(record.size(), 3u);
    record.add(entry(QStringLiteral("d"), QStringLiteral("4 丁")));
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(record.size(), 4u);
    EXPECT_TRUE(read().startsWith(text));
}

// Addresses that differ only in their query are different articles.
TEST(SavedRecordQuery, TheQueryTellsArticlesApart) {
    QTemporaryDir dir;
    SavedRecord record(dir.filePath(QStringLiteral("saved.tsv")));
    ASSERT_TRUE(record.load().ok());
    for (int i = 1; i <= 3; ++i)
        record.add(test::recorded(QDateTime::currentDateTime(),
                                  QStringLiteral("http://h/alice/blog/item.html?id=%1").arg(i),
                                  QStringLiteral("%1 t.html").arg(i),
                                  QStringLiteral("%1 t").arg(i)));
    ASSERT_TRUE(record.save().ok());
    EXPECT_EQ(record.size(), 3u);
    EXPECT_TRUE(record.contains(u"http://other/alice/blog/item.html?id=2"));
    EXPECT_FALSE(record.contains(u"http://h/alice/blog/item.html?id=4"));
}

}  // namespace
