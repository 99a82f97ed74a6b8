// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <random>

#include "config/IniFile.h"
#include "service/Gbk.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "util/FileLock.h"

using namespace korvelin;
using korvelin::test::readAll;
using korvelin::test::writeFile;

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

namespace {

QByteArray utf16le(const QString& text, bool mark = true) {
    QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QByteArray garbage(int size) {
    std::mt19937 random(4096);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) b = char(random());
    return bytes;
}

// In a death-test child: writes config.ini under a file-size limit and reports on stderr.
[[noreturn]] void writeUnderSizeLimit(const QString& path, rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // The soft limit only, so it can be lifted again to report through stderr.
    const rlimit small{limit, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const Outcome written = ini::writeValue(path, u"alice", u"lastURL", u"x");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::fprintf(stderr, "%s\n", written ? "written" : qPrintable(written.error().reason()));
    std::exit(0);
}

}  // namespace

// Files the Windows INI functions wrote, files with a byte-order mark and files that are not
// text at all: the value reads back, and every line the write does not change keeps its bytes.
TEST(IniBytes, KeepsEveryOtherLineAsItsBytes) {
    const QByteArray gbkName = encodeGbk(u"张三");
    struct Case {
        const char* name;
        QByteArray before;
        QString section;
        QString oldValue;  // what reads back before the write
        QByteArray after;  // with lastURL set to "N"
    } cases[] = {
        {"GbkSectionInAFileWithoutMark",
         "[bob]\r\nlastURL=b\r\n[" + gbkName + "]\r\nlastURL=old\r\nnote=\xC4\xAC\r\n",
         QStringLiteral("张三"), QStringLiteral("old"),
         "[bob]\r\nlastURL=b\r\n[" + gbkName + "]\r\nlastURL=N\r\nnote=\xC4\xAC\r\n"},
        {"Utf8SectionInAFileWithoutMark", "[\xE5\xBC\xA0\xE4\xB8\x89]\nlastURL=old\n",
         QStringLiteral("张三"), QStringLiteral("old"), "[\xE5\xBC\xA0\xE4\xB8\x89]\nlastURL=N\n"},
        {"NewSectionAfterGbkOnesIsUtf8", "[" + gbkName + "]\r\nlastURL=z\r\n",
         QStringLiteral("李四"), QString(),
         "[" + gbkName + "]\r\nlastURL=z\r\n[\xE6\x9D\x8E\xE5\x9B\x9B]\r\nlastURL=N\r\n"},
        {"Utf16LeWithMark",
         utf16le(QStringLiteral("[其他]\r\nlastURL=o\r\n[张三]\r\nlastURL=old\r\n")),
         QStringLiteral("张三"), QStringLiteral("old"),
         utf16le(QStringLiteral("[其他]\r\nlastURL=o\r\n[张三]\r\nlastURL=N\r\n"))},
        {"Utf16LeNewSection", utf16le(QStringLiteral("[其他]\r\nlastURL=o")),
         QStringLiteral("张三"), QString(),
         utf16le(QStringLiteral("[其他]\r\nlastURL=o\r\n[张三]\r\nlastURL=N\r\n"))},
        {"Utf16LeOddLengthKeepsItsLastByte", utf16le(QStringLiteral("[a]\r\nx=1")) + '\x7F',
         QStringLiteral("b"), QString(),
         utf16le(QStringLiteral("[a]\r\nx=1")) + QByteArray("\x7F\0", 2) +
             utf16le(QStringLiteral("\r\n[b]\r\nlastURL=N\r\n"), false)},
        {"Utf8WithMark", "\xEF\xBB\xBF[\xE5\xBC\xA0\xE4\xB8\x89]\nlastURL=old\nk=\xFF\n",
         QStringLiteral("张三"), QStringLiteral("old"),
         "\xEF\xBB\xBF[\xE5\xBC\xA0\xE4\xB8\x89]\nlastURL=N\nk=\xFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ini::valueInBytes(c.before, c.section, u"lastURL"), c.oldValue);
        const QByteArray after = ini::withValueInBytes(c.before, c.section, u"lastURL", u"N");
        EXPECT_EQ(after.toHex(' '), c.after.toHex(' '));
        EXPECT_EQ(ini::valueInBytes(after, c.section, u"lastURL"), QStringLiteral("N"));
        // A second write with the same value changes nothing.
        EXPECT_EQ(ini::withValueInBytes(after, c.section, u"lastURL", u"N"), after);
    }
}

// Section headers read from their bytes (ASCII in a file of single bytes) match as the same
// headers read as text do.
TEST(IniBytes, HeadersReadAsBytesMatchAsText) {
    for (const char* header : {"[Alice]", " \t[ ALICE ] ", "[alice] ; note", "\v[alice]\f",
                               "[alice", "alice]", "[[alice]", "[ali ce]", "x[alice]"}) {
        SCOPED_TRACE(header);
        const QByteArray bytes = QByteArray(header) + "\r\nlastURL=v\r\n";
        EXPECT_EQ(ini::valueInBytes(bytes, u"alice", u"lastURL"),
                  ini::valueIn(QString::fromLatin1(bytes), u"alice", u"lastURL"));
    }
}

// Bytes that are no text: they stay as they are, and only the new section is added.
TEST(IniBytes, BinaryGarbageDoesNotGrow) {
    const QByteArray noise = garbage(4096);
    const QByteArray once = ini::withValueInBytes(noise, u"alice", u"lastURL", u"first");
    ASSERT_TRUE(once.startsWith(noise));
    EXPECT_LE(once.size(), noise.size() + qsizetype(sizeof "\r\n[alice]\r\nlastURL=first\r\n"));
    const QByteArray twice = ini::withValueInBytes(once, u"alice", u"lastURL", u"again");
    EXPECT_EQ(twice.size(), once.size());
    EXPECT_TRUE(twice.startsWith(noise));
    EXPECT_EQ(ini::valueInBytes(twice, u"alice", u"lastURL"), QStringLiteral("again"));
}

TEST(IniFile, WritesAUtf16FileBackInUtf16) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    writeFile(path, utf16le(QStringLiteral("[张三]\r\nlastURL=old\r\n")));
    EXPECT_EQ(ini::readValue(path, u"张三", u"lastURL").value(), QStringLiteral("old"));
    ASSERT_TRUE(ini::writeValue(path, u"bob", u"lastURL", u"http://b/1"));
    EXPECT_EQ(readAll(path),
              utf16le(QStringLiteral("[张三]\r\nlastURL=old\r\n[bob]\r\nlastURL=http://b/1\r\n")));
}

// A user may keep config.ini elsewhere through a symbolic link: it is read there and written
// there, and the link stays. Its lock file beside the link is never a link.
TEST(IniFile, AFileKeptElsewhereThroughALinkIsReadAndWrittenThere) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QString target = elsewhere.filePath(QStringLiteral("kept.ini"));
    writeFile(target, "[alice]\r\nlastURL=old\r\n");
    ASSERT_TRUE(QFile::link(target, path));
    EXPECT_EQ(ini::readValue(path, u"alice", u"lastURL").value(), QStringLiteral("old"));
    ASSERT_TRUE(ini::writeValue(path, u"alice", u"lastURL", u"new"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("[alice]\r\nlastURL=new\r\n"));

    ASSERT_TRUE(QFile::link(target, path + QStringLiteral(".lock")));
    const auto locked = ini::writeValue(path, u"alice", u"lastURL", u"newer");
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().reason(),
              path + QStringLiteral(".lock: is a symbolic link, not followed"));
    EXPECT_EQ(readAll(target), QByteArray("[alice]\r\nlastURL=new\r\n"));
}

// config.ini grows with every blog backed up: a file of any length, with a line longer than
// the pieces it is read in, is read and edited as a stream and keeps every other byte.
TEST(IniFile, AFileOfAnyLengthIsReadAndEditedInPieces) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QByteArray head = "[alice]\r\nlastURL=x\r\n; " + QByteArray(ini::kMaxFileBytes, 'n');
    const QByteArray tail = "\r\n[bob]\r\nlastURL=b\r\nnote=1\r\n";
    writeFile(path, head + tail);
    EXPECT_EQ(ini::readValue(path, u"alice", u"lastURL").value(), QStringLiteral("x"));
    EXPECT_EQ(ini::readValue(path, u"BOB", u"lastURL").value(), QStringLiteral("b"));
    ASSERT_TRUE(ini::writeValue(path, u"bob", u"lastURL", u"new"));
    ASSERT_TRUE(ini::writeValue(path, u"carol", u"lastURL", u"c"));
    EXPECT_TRUE(readAll(path) ==
                head + "\r\n[bob]\r\nlastURL=new\r\nnote=1\r\n[carol]\r\nlastURL=c\r\n");
    const auto found = ini::scanFile(
        path,
        [](std::uint64_t section) {
            return section == ini::sectionHash(u"Carol") || section == ini::sectionHash(u"dan");
        },
        u"lastURL");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->value(ini::sectionHash(u"carol")).section);
    EXPECT_EQ(found->value(ini::sectionHash(u"carol")).value, QStringLiteral("c"));
    EXPECT_FALSE(found->value(ini::sectionHash(u"dan")).section);
}

// One pass makes several changes exactly as one write each would, in a file of every kind.
TEST(IniBytes, OneEditMakesManyChangesAsSeparateWritesWould) {
    const QByteArray gbkName = encodeGbk(u"张三");
    const QList<QByteArray> files = {
        {},
        "[bob]\nlastURL=b",
        "; c\r\n[ALICE]\r\nother=1\r\n\r\n[" + gbkName + "]\r\nlastURL=z\r\n\r\n[bob]\r\nx=y\r\n",
        utf16le(QStringLiteral("[张三]\r\nlastURL=old\r\n[bob]\r\nlastURL=o")) + '\x7F',
        "\xEF\xBB\xBF[bob]\nlastURL=b\n\n",
        garbage(2048),
    };
    const QList<ini::Change> changes = {
        {QStringLiteral("alice"), QStringLiteral("lastURL"), QStringLiteral("1")},
        {QStringLiteral("张三"), QStringLiteral("lastURL"), QStringLiteral("2")},
        {QStringLiteral("Bob"), QStringLiteral("lastURL"), QStringLiteral("3")},
        {QStringLiteral("新"), QStringLiteral("lastURL"), QStringLiteral("4")}};
    for (const QByteArray& before : files) {
        QByteArray oneByOne = before;
        for (const ini::Change& c : changes)
            oneByOne = ini::withValueInBytes(oneByOne, c.section, c.key, c.value);
        // Fed in small pieces, as a file is read.
        ini::Edit edit(changes);
        QByteArray together;
        for (qsizetype at = 0; at < before.size(); at += 7)
            edit.feed(QByteArrayView(before).sliced(at, std::min<qsizetype>(7, before.size() - at)),
                      together);
        edit.finish(together);
        EXPECT_EQ(together.toHex(' '), oneByOne.toHex(' '))
            << before.left(40).toHex().toStdString();
    }
}

// New sections appended at the file's end are the bytes one write each would make, in every
// kind of file, without the rest being read or written.
TEST(IniFile, NewSectionsAreAppendedAsAWriteWouldAddThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QByteArray gbkName = encodeGbk(u"张三");
    const QList<QByteArray> files = {
        {},
        "[bob]\nlastURL=b",
        "[" + gbkName + "]\r\nlastURL=z\r\n\r\n",
        utf16le(QStringLiteral("[张三]\r\nlastURL=old\r\n[bob]\r\nlastURL=o")) + '\x7F',
        utf16le(QStringLiteral("[a]\nx=1\n")),
        QByteArray("\xFF\xFE", 2),
        "\xEF\xBB\xBF[bob]\nlastURL=b\n",
        "; " + QByteArray(300 * 1024, 'x') + "\n[b]\r\n",
    };
    const QList<ini::Change> changes = {
        {QStringLiteral("新"), QStringLiteral("lastURL"), QStringLiteral("1")},
        {QStringLiteral("alice"), QStringLiteral("lastURL"), QString()}};
    for (const QByteArray& before : files) {
        SCOPED_TRACE(before.left(20).toHex().toStdString());
        QByteArray expected = before;
        for (const ini::Change& c : changes)
            expected = ini::withValueInBytes(expected, c.section, c.key, c.value);
        if (before.isEmpty())
            QFile::remove(path);
        else
            writeFile(path, before);
        ASSERT_TRUE(ini::appendSectionsLocked(path, changes));
        EXPECT_EQ(readAll(path).toHex(' '), expected.toHex(' '));
    }
}

// A full disk, simulated with a file-size limit in a child process, is reported by its own
// name and leaves the file as it was; only a lock somebody holds reads as "locked".
TEST(IniFile, AFullDiskIsReportedByItsCauseAndKeepsTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QByteArray before = "[other]\r\nlastURL=" + QByteArray(3000, 'k') + "\r\n";
    for (rlim_t limit : {rlim_t(0), rlim_t(1024)}) {
        SCOPED_TRACE(limit);
        writeFile(path, before);
        EXPECT_EXIT(writeUnderSizeLimit(path, limit), testing::ExitedWithCode(0),
                    "config.ini: File too large");
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("config.ini")});
    }

    auto held = FileLock::acquire(path + QStringLiteral(".lock"), std::chrono::seconds(1));
    ASSERT_TRUE(held);
    auto second = FileLock::acquire(path + QStringLiteral(".lock"), std::chrono::milliseconds(50));
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().reason().endsWith(QStringLiteral("locked by another program")));
}
