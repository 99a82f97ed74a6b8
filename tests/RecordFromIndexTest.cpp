// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "archive/ArticlePage.h"
#include "archive/BackupFolder.h"
#include "archive/IndexPage.h"
#include "archive/PageJournal.h"
#include "archive/RecordFromIndex.h"
#include "archive/RecordFromJournal.h"
#include "archive/SavedRecord.h"
#include "support/Files.h"
#include "support/Printers.h"

using namespace korvelin;

namespace {

const QString kUser = QStringLiteral("alice");

// Each row of the index page stands alone when the record is rebuilt from it: a row cut short
// takes nothing of the next, a row that names another article's page is not taken for it, and
// a page written at time 0 still has its date.
TEST(RecordFromIndexTest, EachRowStandsAlone) {
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), kUser);
    ASSERT_TRUE(QDir().mkpath(folder.htmlDir()));
    const auto page = [&](const QString& title) {
        const QString file = title + QStringLiteral(".html");
        test::writeFile(folder.htmlDir() + u'/' + file, articlePageBytes(title, u"<p>正文</p>"));
        ArticleEntry entry = ArticleEntry::at(QStringLiteral("http://h/alice/blog/item/") +
                                              title.left(1) + QStringLiteral(".html"));
        entry.fileName = file;
        entry.title = title;
        return entry;
    };
    const ArticleEntry a = page(QStringLiteral("1 甲")), b = page(QStringLiteral("2 乙")),
                       c = page(QStringLiteral("3 丙"));
    ArticleEntry forged = a;
    forged.title = QStringLiteral("9 伪");
    forged.address = QStringLiteral("http://h/alice/blog/item/9.html");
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
    EXPECT_EQ(record.entry(0).address, a.address);
    EXPECT_EQ(record.entry(0).fileName, QStringLiteral("1 甲.html"));
    EXPECT_EQ(record.entry(1).address, b.address);
    EXPECT_EQ(record.entry(1).title, QStringLiteral("2 乙"));
    EXPECT_EQ(record.entry(1).savedAt, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_TRUE(record.savedAt(1).isValid());
    EXPECT_FALSE(record.contains(forged.address));
    EXPECT_FALSE(record.contains(c.address));
}

// The journal a cut run left names for the next run only pages that stand there with the very
// bytes noted: not a page another file took the name of, not a file the record gives to another
// article, not an entry cut short by a crash; the title is the page's, the date the entry's.
TEST(RecordFromJournalTest, OnlyPagesWithTheNotedBytesAreTakenIn) {
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), kUser);
    ASSERT_TRUE(QDir().mkpath(folder.htmlDir()));
    const QDateTime at(QDate(2026, 12, 15), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);
    PageJournal journal;
    journal.start(folder.pageJournal());
    const auto note = [&](const QString& id, const QString& title, const QByteArray& page) {
        ArticleEntry entry = ArticleEntry::at(QStringLiteral("http://h/alice/blog/item/") + id +
                                              QStringLiteral(".html"));
        entry.fileName = title + QStringLiteral(".html");
        entry.title = title;
        entry.savedAt = at;
        entry.date = QStringLiteral("2026-12-01 08:00");
        EXPECT_TRUE(journal.note(entry, page).ok());
        return entry;
    };
    const QByteArray whole = articlePageBytes(u"1 甲", u"<p>甲</p>");
    const ArticleEntry taken = note(QStringLiteral("a"), QStringLiteral("1 甲"), whole);
    test::writeFile(folder.htmlDir() + QStringLiteral("/1 甲.html"), whole);
    // The name was taken by another file when the page came to be written.
    note(QStringLiteral("b"), QStringLiteral("2 乙"), articlePageBytes(u"2 乙", u"<p>乙</p>"));
    test::writeFile(folder.htmlDir() + QStringLiteral("/2 乙.html"),
                    articlePageBytes(u"2 乙", u"<p>别的</p>"));
    // Noted, never written (the disk was full).
    note(QStringLiteral("c"), QStringLiteral("3 丙"), articlePageBytes(u"3 丙", u"<p>丙</p>"));
    // The record gives this file to another article.
    const QByteArray owned = articlePageBytes(u"4 丁", u"<p>丁</p>");
    note(QStringLiteral("d"), QStringLiteral("4 丁"), owned);
    test::writeFile(folder.htmlDir() + QStringLiteral("/4 丁.html"), owned);
    // Cut by a crash as it was noted.
    const QByteArray cutPage = articlePageBytes(u"5 戊", u"<p>戊</p>");
    test::writeFile(folder.htmlDir() + QStringLiteral("/5 戊.html"), cutPage);
    QFile file(folder.pageJournal());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(PageJournal::digestOf(cutPage) +
               "\t2026-12-15T08:00:00+08:00\thttp://h/alice/blog/item/e.html\t5 戊.html");
    file.close();

    SavedRecord record(folder.savedRecord());
    ASSERT_TRUE(record.load().ok());
    ArticleEntry other = ArticleEntry::at(QStringLiteral("http://h/alice/blog/item/x.html"));
    other.fileName = QStringLiteral("4 丁.html");
    other.title = QStringLiteral("4 丁");
    other.savedAt = at;
    record.add(other);
    ASSERT_TRUE(record.save().ok());

    const std::vector<ArticleEntry> pages = pagesFromJournal(folder, record);
    ASSERT_EQ(pages.size(), 1u);
    const ArticleEntry& entry = pages[0];
    EXPECT_EQ(entry.address, taken.address);
    EXPECT_EQ(entry.fileName, taken.fileName);
    EXPECT_EQ(entry.title, QStringLiteral("1 甲"));
    EXPECT_EQ(entry.savedAt, at);
    EXPECT_EQ(entry.date, QStringLiteral("2026-12-01 08:00"));
}

}  // namespace
