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
#include "archive/RecordFromIndex.h"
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

}  // namespace
