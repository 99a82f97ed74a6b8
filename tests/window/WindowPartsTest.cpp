// SPDX-License-Identifier: GPL-3.0-or-later
// The window's parts that need no window: what the user-name field names, the links of a closing
// line, the settings it writes, and its texts' translation.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "BlogsJob.h"
#include "ClosingLinks.h"
#include "WindowSettings.h"
#include "config/IniFile.h"
#include "config/SettingsTable.h"
#include "words/RunLines.h"

using namespace korvelin;

namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened, so a caller to whom
// the difference matters has to check for emptiness itself.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held, since WriteOnly truncates. A short write counts as failure, and the
// file is closed on return, so the code under test can read it at once.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The entries as "user", "user@host" or "file:path".
QStringList shown(const QList<FieldEntry>& entries) {
    QStringList out;
    // A list file takes precedence over the blog in the same entry, and a blog without a host
    // shows as its bare user name.
    for (const FieldEntry& entry : entries)
        out.append(!entry.listFile.isEmpty()   ? QStringLiteral("file:") + entry.listFile
                   : entry.blog.host.isEmpty() ? entry.blog.user
                                               : entry.blog.user + u'@' + entry.blog.host);
    return out;
}

// Each link as the text it covers, then what it opens.
QStringList shown(const QString& line, const QList<LogLink>& links) {
    // The covered text is cut out of the line by the link's own start and length, so an offset
    // that is off by one shows up as wrong text in the comparison.
    QStringList out;
    for (const LogLink& link : links)
        out.append(line.mid(link.start, link.length) + QStringLiteral(" -> ") +
                   link.url.toString() + (link.folder ? QStringLiteral(" (folder)") : QString()));
    return out;
}

// Joins the labels and the separator from words::, so the line follows any change to them. An
// empty `contents` leaves the line ending in its label.
QString backupClosingLine(const QString& index, const QString& contents) {
    return QStringLiteral(">备份完成：保存 1 篇，失败 0 篇。") + words::indexPageLabel() + index +
           words::filesSeparator() + words::contentsPageLabel() + contents;
}

}  // namespace

class WindowPartsTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase() {
        // The tester's own settings file stays out of the tests.
        QVERIFY(home.isValid());
        // QDir::homePath() follows HOME on Unix. QTest runs this slot before any data function, so
        // the "~/" row below expects a path in the temporary folder.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
    }

    void fieldEntries_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("entries");  // or, for a refused field, its line
        QTest::addColumn<bool>("refused");
        // Hides the member of the same name: here it is the path that "~" stands for.
        const QString home = QDir::homePath();

        QTest::newRow("one name") << QStringLiteral("  alice ") << QStringList{"alice"} << false;
        // Separators in a row make no empty entries: the two commas after "dave" add nothing.
        QTest::newRow("spaces, tabs and commas, ASCII and full width")
            << QStringLiteral("alice, bob，carol\tdave,,")
            << QStringList{"alice", "bob", "carol", "dave"} << false;
        QTest::newRow("addresses carry their host")
            << QStringLiteral("http://blogs.test:8080/eve/blog bob")
            << QStringList{"eve@http://blogs.test:8080", "bob"} << false;
        // The entries keep the order typed. "%20" in the file address is decoded to a space, and
        // "/x/../y.txt" is reduced to "/y.txt". The test creates none of these files: naming a
        // list does not read it.
        QTest::newRow("list files: a path, one under home, a dropped file's address")
            << QStringLiteral("/lists/a.txt ~/b.txt file:///c%20d.txt alice /x/../y.txt")
            << QStringList{"file:/lists/a.txt", "file:" + home + "/b.txt", "file:/c d.txt", "alice",
                           "file:/y.txt"}
            << false;
        // A field of separators alone is an empty list, not a refusal.
        QTest::newRow("nothing") << QStringLiteral(" , \t，") << QStringList{} << false;

        // One bad part refuses the whole field: the valid "alice" before it is not returned, only
        // the reason.
        QTest::newRow("a file on another machine")
            << QStringLiteral("alice file://elsewhere/list.txt")
            << QStringList{QStringLiteral(
                   ">\"file://elsewhere/list.txt\" is no file of this computer")}
            << true;
        QTest::newRow("a name the folder cannot hold: the run's own line")
            << QStringLiteral("alice ..")
            << QStringList{words::userNameIsDots(QStringLiteral(".."))} << true;
        QTest::newRow("an address of no blog")
            << QStringLiteral("http://blogs.test/")
            << QStringList{QStringLiteral(">\"http://blogs.test/\" is no blog's address "
                                          "(http://HOST/USER, http://HOST/USER/blog, or a page "
                                          "under it)")}
            << true;
    }

    void fieldEntries() {
        QFETCH(QString, field);
        QFETCH(QStringList, entries);
        QFETCH(bool, refused);
        // The namespace is needed: inside this class the plain name finds the test slot, not the
        // function under test.
        const auto got = korvelin::fieldEntries(field);
        // QCOMPARE leaves the slot on a mismatch, so below, error() is read only after a refusal
        // and *got only after a success.
        QCOMPARE(!got, refused);
        if (refused)
            QCOMPARE(QStringList{got.error().reason()}, entries);
        else
            QCOMPARE(shown(*got), entries);
    }

    // A closing line's files and folders inside the backup folder open with a click; the folder
    // part of a file's path opens that folder. Nothing outside it, nothing missing, and no path
    // that leads out of it through a link gets one.
    void closingLinksOpenOnlyWhatTheBackupHolds() {
        QTemporaryDir root;
        QTemporaryDir outside;
        // A separator inside a folder's name does not end the path.
        const QString dir = root.filePath(QStringLiteral("备份，旧"));
        const QString user = dir + QStringLiteral("/alice/");
        QVERIFY(QDir().mkpath(user + QStringLiteral("pic")));
        QVERIFY(writeAll(user + QStringLiteral("alice.html"), "<html>"));
        QVERIFY(writeAll(user + QStringLiteral("contents page.html"), "<html>"));
        QVERIFY(writeAll(outside.filePath(QStringLiteral("x.html")), "<html>"));
        // By its name this file lies inside the backup folder; only following the link shows that
        // its target is outside.
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("x.html")),
                            user + QStringLiteral("linked.html")));
        const QString index = user + QStringLiteral("alice.html");
        const QString contents = user + QStringLiteral("contents page.html");
        const QString folderUrl = QUrl::fromLocalFile(user).toString();

        // Each of the two paths gives two links, its folder and then its file name, so four are
        // expected. The space in "contents page.html" must not end the path.
        const QString line = backupClosingLine(index, contents);
        QCOMPARE(
            shown(line, closingLinks(line, dir)),
            (QStringList{user + " -> " + folderUrl + " (folder)",
                         "alice.html -> " + QUrl::fromLocalFile(index).toString(),
                         user + " -> " + folderUrl + " (folder)",
                         "contents page.html -> " + QUrl::fromLocalFile(contents).toString()}));

        // A path ending in a slash is a folder as a whole and gives a single link.
        const QString album = QStringLiteral(">相册下载完成：保存 2 张，失败 0 张。") +
                              words::folderLabel() + user + QStringLiteral("pic/");
        QCOMPARE(shown(album, closingLinks(album, dir)),
                 QStringList{user + "pic/ -> " + QUrl::fromLocalFile(user + "pic/").toString() +
                             " (folder)"});

        const QString elsewhere = outside.filePath(QStringLiteral("x.html"));
        // In order: a file outside and a missing one inside; the link that leads outside and a
        // relative name; a path that starts with the backup folder but climbs out through "..";
        // and a line that holds the label without being a closing line.
        for (const QString& other :
             {backupClosingLine(elsewhere, user + QStringLiteral("gone.html")),
              backupClosingLine(user + QStringLiteral("linked.html"),
                                QStringLiteral("relative.html")),
              backupClosingLine(dir + u'/' + QDir(dir).relativeFilePath(elsewhere), QString()),
              QStringLiteral("3 ") + words::indexPageLabel() + QStringLiteral("alice.html")})
            QVERIFY2(closingLinks(other, dir).isEmpty(), qPrintable(other));
    }

    // The dialog's keys go into korvelin.ini in the window's folder: every other line stays as it
    // was, byte for byte, and the command line's reader reads them back.
    void settingsKeepEveryOtherLine() {
        QTemporaryDir programDir;
        // Holds what a careless rewrite would damage: CRLF line ends, a Jobs key in another
        // section, a commented-out key, and two bytes that are not valid UTF-8 and would not
        // survive a trip through QString.
        const QByteArray before =
            "; mine\r\n[Other]\r\nJobs=2\r\n\r\n[korvelin]\r\nBlogHost=http://blogs.test\r\n"
            "Jobs=4\r\n# Warc=1\r\nUnknown=\xd6\xd0\r\n";
        const QString file = programDir.filePath(QStringLiteral("korvelin.ini"));
        QVERIFY(writeAll(file, before));
        const WindowSettings settings(programDir.path(), programDir.path());
        QCOMPARE(settings.file(), file);
        const Settings from = settings.load().settings;
        // The value is 4, from [korvelin], and not the 2 that stands under [Other].
        QCOMPARE(from.jobs, 4);

        // Saving with no difference between the two settings must leave the file's bytes alone.
        QVERIFY(settings.save(from, from).ok());
        QCOMPARE(readAll(file), before);

        // Three values differ. Jobs exists, so its line changes in place from 4 to 6; the other
        // two keys are new and go to the end of the section, with the file's own CRLF and the path
        // in UTF-8.
        Settings to = from;
        to.jobs = 6;
        to.articlePictures = true;
        to.backupFolder = QStringLiteral("/srv/备份");
        QVERIFY(settings.save(from, to).ok());
        QCOMPARE(readAll(file),
                 QByteArray("; mine\r\n[Other]\r\nJobs=2\r\n\r\n[korvelin]\r\nBlogHost=http://"
                            "blogs.test\r\nJobs=6\r\n# Warc=1\r\nUnknown=\xd6\xd0\r\n"
                            "BackupFolder=/srv/\xe5\xa4\x87\xe4\xbb\xbd\r\nArticlePictures=1\r\n"));
        const LoadedSettings read = Settings::load(programDir.path());
        // Compares every row of the table, so a key that was not changed but reads back
        // differently fails too.
        for (const SettingRow& row : settingRows())
            QCOMPARE(valueText(row, read.settings), valueText(row, to));
    }

    // An installed window reads korvelin.ini beside the program while its own folder has none:
    // the first save starts from a copy of it, so that none of its keys is lost.
    void theFirstSaveStartsFromTheFileReadInItsPlace() {
        QTemporaryDir programDir;
        QTemporaryDir appDir;
        QVERIFY(writeAll(programDir.filePath(QStringLiteral("korvelin.ini")),
                         "[Korvelin]\nMaxRate=2\n"));
        const WindowSettings settings(programDir.path(), appDir.path());
        // The window's own folder is named as the place to write although no file is there yet;
        // the load below still finds MaxRate in the program's folder.
        QCOMPARE(settings.file(), appDir.filePath(QStringLiteral("korvelin.ini")));
        const Settings from = settings.load().settings;
        QCOMPARE(from.maxRate, 2.0);
        Settings to = from;
        to.wacz = true;
        QVERIFY(settings.save(from, to).ok());
        QCOMPARE(readAll(settings.file()), QByteArray("[Korvelin]\nMaxRate=2\nWacz=1\n"));
        QCOMPARE(settings.load().settings.wacz, true);
    }

    // Every text the programs translate has its Chinese.
    void everyTextIsTranslated() {
        const QByteArray ts = readAll(
            QStringLiteral(KORVELIN_SOURCE_DIR "/app/common/translations/korvelin_zh_CN.ts"));
        // Without this check an unreadable file would give no matches, and the test would pass.
        QVERIFY(!ts.isEmpty());
        // Matches finished entries as well. Group 2 is set for a translation marked unfinished,
        // group 3 when the closing tag follows at once, which means an empty translation; the loop
        // keeps an entry if either is set.
        static const QRegularExpression untranslated(
            QStringLiteral("<source>([^<]*)</source>\\s*<translation( type=\"unfinished\")?>"
                           "(</translation>)?"));
        QStringList missing;
        for (auto match = untranslated.globalMatch(QString::fromUtf8(ts)); match.hasNext();) {
            const auto found = match.next();
            if (!found.captured(2).isEmpty() || !found.captured(3).isEmpty())
                missing.append(found.captured(1));
        }
        // Names all the texts found in one failure, one on each line.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(WindowPartsTest)
#include "WindowPartsTest.moc"
