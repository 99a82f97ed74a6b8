// SPDX-License-Identifier: GPL-3.0-or-later
// The resume points of a folder of many users: read in one pass, stored in groups, appended to
// a journal once config.ini is large, and folded back into config.ini.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "archive/BackupFolder.h"
#include "archive/ResumeBook.h"
#include "config/IniFile.h"
#include "support/Files.h"
#include "support/Printers.h"

using namespace korvelin;
using korvelin::test::readAll;
using korvelin::test::writeFile;

namespace {

class ResumeBookTest : public ::testing::Test {
protected:
    QString config() const { return BackupFolder::resumeFileIn(dir.path()); }
    QString journal() const { return BackupFolder::resumeJournalIn(dir.path()); }
    // config.ini with `users` sections of other users after `head`: over `bytes` long.
    QByteArray bigConfig(const QByteArray& head, qsizetype bytes) const {
        QByteArray text = head;
        for (int i = 0; text.size() < bytes; ++i)
            text += "[other" + QByteArray::number(i) + "]\r\nlastURL=http://h/o/" +
                    QByteArray::number(i) + "\r\n";
        return text;
    }
    ResumeBook::Point read(ResumeBook& book, const QString& user) {
        auto point = book.read(user);
        EXPECT_TRUE(point) << point.error().reason().toStdString();
        return point ? point.value() : ResumeBook::Point{};
    }

    QTemporaryDir dir;
};

// A small config.ini is written again with the point, as before: no journal.
TEST_F(ResumeBookTest, ASmallFileIsWrittenWithThePoint) {
    writeFile(config(), "; mine\r\n[Ann]\r\nlastURL=old\r\n");
    ResumeBook book(dir.path());
    const ResumeBook::Point ann = read(book, QStringLiteral("ann"));
    EXPECT_TRUE(ann.section);
    EXPECT_EQ(ann.lastURL, QStringLiteral("old"));
    EXPECT_FALSE(read(book, QStringLiteral("bob")).section);
    ASSERT_TRUE(book.write(QStringLiteral("ann"), QStringLiteral("new")));
    ASSERT_TRUE(book.write(QStringLiteral("bob"), QString()));
    EXPECT_EQ(readAll(config()), "; mine\r\n[Ann]\r\nlastURL=new\r\n[bob]\r\nlastURL=\r\n");
    EXPECT_FALSE(QFileInfo::exists(journal()));
    ASSERT_TRUE(book.close());
}

// Once config.ini is large, points go to the journal: reads see them, config.ini is not
// touched until close() folds them in, keeping every other line.
TEST_F(ResumeBookTest, ALargeFileGetsItsPointsAppendedAndFoldedAtTheEnd) {
    const QByteArray before = bigConfig("[ann]\r\nlastURL=old\r\n", 300 * 1024);
    writeFile(config(), before);
    ResumeBook book(dir.path());
    book.expect({QStringLiteral("ann"), QStringLiteral("new1"), QStringLiteral("new2")});
    EXPECT_EQ(read(book, QStringLiteral("ANN")).lastURL, QStringLiteral("old"));
    ASSERT_TRUE(book.write(QStringLiteral("ann"), QStringLiteral("a\tb")));
    ASSERT_TRUE(book.write(QStringLiteral("new1"), QStringLiteral("n1")));
    EXPECT_EQ(readAll(config()), before);
    ASSERT_TRUE(QFileInfo::exists(journal()));

    ResumeBook other(dir.path());  // another program on the folder sees them
    EXPECT_EQ(read(other, QStringLiteral("ann")).lastURL, QStringLiteral("a\tb"));
    EXPECT_TRUE(read(other, QStringLiteral("new1")).section);
    EXPECT_FALSE(read(book, QStringLiteral("new2")).section);

    ASSERT_TRUE(book.close());
    EXPECT_FALSE(QFileInfo::exists(journal()));
    const QByteArray after = readAll(config());
    EXPECT_TRUE(after.startsWith("[ann]\r\nlastURL=a\tb\r\n[other0]"));
    EXPECT_TRUE(
        after.endsWith(before.sliced(before.indexOf("[other0]")) + "[new1]\r\nlastURL=n1\r\n"));
    EXPECT_EQ(ini::readValue(config(), u"new1", u"lastURL").value(), QStringLiteral("n1"));
}

// A journal left by a killed run counts for every read, a line it cut short does not, and the
// next run's points follow it and fold with it.
TEST_F(ResumeBookTest, AJournalLeftByAKilledRunCountsAndIsFoldedLater) {
    writeFile(config(), "[ann]\r\nlastURL=old\r\n[bob]\r\nlastURL=b0\r\n");
    writeFile(journal(), "# points\nann\tleft\nbob\tcut sh");
    ResumeBook book(dir.path());
    EXPECT_EQ(read(book, QStringLiteral("ann")).lastURL, QStringLiteral("left"));
    EXPECT_EQ(read(book, QStringLiteral("bob")).lastURL, QStringLiteral("b0"));
    ASSERT_TRUE(book.write(QStringLiteral("bob"), QStringLiteral("b1")));
    EXPECT_EQ(readAll(journal()), "# points\nann\tleft\nbob\tcut sh\nbob\tb1\n");
    ASSERT_TRUE(book.close());
    EXPECT_EQ(readAll(config()), "[ann]\r\nlastURL=left\r\n[bob]\r\nlastURL=b1\r\n");
    EXPECT_FALSE(QFileInfo::exists(journal()));
}

// What one pass found stays good only while nobody else writes: a point another program stored
// meanwhile is what the next read gives.
TEST_F(ResumeBookTest, ReadsSeeWhatAnotherProgramStoredMeanwhile) {
    writeFile(config(), "[ann]\r\nlastURL=a\r\n[bob]\r\nlastURL=b\r\n");
    ResumeBook book(dir.path());
    book.expect({QStringLiteral("ann"), QStringLiteral("bob")});
    EXPECT_EQ(read(book, QStringLiteral("ann")).lastURL, QStringLiteral("a"));
    ASSERT_TRUE(ini::writeValue(config(), u"bob", u"lastURL", u"changed"));
    EXPECT_EQ(read(book, QStringLiteral("bob")).lastURL, QStringLiteral("changed"));
}

// Runs finishing together store their points together; every one is there, each once.
TEST_F(ResumeBookTest, ManyWritersAtOnceLoseNoPoint) {
    for (const qsizetype size : {qsizetype(0), qsizetype(300 * 1024)}) {
        SCOPED_TRACE(size);
        QFile::remove(journal());
        writeFile(config(), bigConfig({}, size));
        ResumeBook book(dir.path());
        std::vector<std::thread> writers;
        for (int t = 0; t < 8; ++t)
            writers.emplace_back([&book, t] {
                for (int i = 0; i < 10; ++i) {
                    const QString user = QStringLiteral("u%1x%2").arg(t).arg(i);
                    EXPECT_TRUE(book.write(user, user + QStringLiteral("-point")));
                }
            });
        for (std::thread& writer : writers) writer.join();
        ASSERT_TRUE(book.close());
        for (int t = 0; t < 8; ++t)
            for (int i = 0; i < 10; ++i) {
                const QString user = QStringLiteral("u%1x%2").arg(t).arg(i);
                EXPECT_EQ(ini::readValue(config(), user, u"lastURL").value(),
                          user + QStringLiteral("-point"));
            }
        EXPECT_EQ(readAll(config()).count("[u"), 80);
    }
}

}  // namespace
