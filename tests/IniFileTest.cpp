#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/IniFile.h"
#include "config/Settings.h"
#include "support/Printers.h"

using namespace korvelin;

TEST(IniText, ReadsWithPrivateProfileSemantics) {
    const QString text = QStringLiteral(
        "; comment\r\n[Other]\r\nlastURL=x\r\n[Alice]\r\n  LASTurl = http://a/1 "
        "\r\nk2=\"quoted\"\r\n[alice]\r\nlastURL=second\r\n");
    EXPECT_EQ(ini::valueIn(text, u"alice", u"lastURL"),
              QStringLiteral("http://a/1"));  // any case, first section
    EXPECT_EQ(ini::valueIn(text, u"ALICE", u"k2"), QStringLiteral("quoted"));
    EXPECT_EQ(ini::valueIn(text, u"other", u"lastURL"), QStringLiteral("x"));
    EXPECT_EQ(ini::valueIn(text, u"bob", u"lastURL"), QString());
    EXPECT_EQ(ini::valueIn(text, u"alice", u"missing"), QString());
    EXPECT_EQ(ini::valueIn(QString(), u"alice", u"lastURL"), QString());
}

TEST(IniText, ReadsAtMost2047Characters) {
    const QString longValue(3000, u'v');
    const QString text = ini::withValue(QString(), u"u", u"lastURL", longValue);
    EXPECT_EQ(ini::valueIn(text, u"u", u"lastURL"), longValue.left(2047));
}

TEST(IniText, WritesOnlyTheOneKey) {
    struct Case {
        const char* name;
        QString before;
        QString after;
    } cases[] = {
        {"NewFile", QString(), QStringLiteral("[Alice]\r\nlastURL=N\r\n")},
        {"NewSectionKeepsOthers", QStringLiteral("[bob]\r\nlastURL=b\r\n"),
         QStringLiteral("[bob]\r\nlastURL=b\r\n[Alice]\r\nlastURL=N\r\n")},
        {"NoFinalLineEnd", QStringLiteral("[bob]\nlastURL=b"),
         QStringLiteral("[bob]\nlastURL=b\n[Alice]\nlastURL=N\n")},
        {"ReplacesInPlaceIgnoringCase",
         QStringLiteral(
             "; keep me\r\n[ALICE]\r\nLASTURL=old\r\nother=1\r\n\r\n[bob]\r\nlastURL=b\r\n"),
         QStringLiteral(
             "; keep me\r\n[ALICE]\r\nlastURL=N\r\nother=1\r\n\r\n[bob]\r\nlastURL=b\r\n")},
        {"AddsKeyAtTheEndOfItsSection",
         QStringLiteral("[alice]\r\nother=1\r\n\r\n[bob]\r\nx=y\r\n"),
         QStringLiteral("[alice]\r\nother=1\r\nlastURL=N\r\n\r\n[bob]\r\nx=y\r\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini::withValue(c.before, u"Alice", u"lastURL", u"N"), c.after) << c.name;
}

TEST(IniFile, MissingFileReadsEmptyAndWritesCreateIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    auto missing = ini::readValue(path, u"a", u"lastURL");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing.value(), QString());

    ASSERT_TRUE(ini::writeValue(path, u"张三", u"lastURL", u"http://x/中"));
    ASSERT_TRUE(ini::writeValue(path, u"bob", u"lastURL", u"b"));
    EXPECT_EQ(ini::readValue(path, u"张三", u"lastURL").value(), QStringLiteral("http://x/中"));
    EXPECT_EQ(ini::readValue(path, u"BOB", u"lastURL").value(), QStringLiteral("b"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("config.ini")});
}

TEST(IniFile, UnreadableOrUnwritableFileIsAFailure) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));  // a folder, not a file
    EXPECT_FALSE(ini::readValue(path, u"a", u"lastURL"));
    auto written = ini::writeValue(path, u"a", u"lastURL", u"x");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().reason().contains(path));
}

TEST(Settings, ReadsKorvelinIniAndKeepsDefaultsForTheRest) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("korvelin.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[korvelin]\nBlogHost=http://b.test/\nJobs=500\nTimeout=2.5\n");
    file.close();
    const Settings s = Settings::load(dir.path());
    EXPECT_EQ(s.blogHost, QStringLiteral("http://b.test"));
    EXPECT_EQ(s.photoHost, Settings().photoHost);
    EXPECT_EQ(s.jobs, 64);
    EXPECT_EQ(s.timeoutSeconds, 2.5);
    EXPECT_EQ(Settings::load(dir.filePath(QStringLiteral("none"))).jobs, 8);
}
