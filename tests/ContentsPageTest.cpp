// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "archive/ArticlePage.h"
#include "archive/ContentsPage.h"
#include "archive/SavedRecord.h"
#include "support/BlogFixture.h"
#include "support/ContentsPageBytes.h"
#include "support/Entries.h"
#include "support/Printers.h"
#include "words/RecordLines.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::readAll;

namespace {

// Both programs must be found on the PATH: findExecutable returns an empty string for one that is
// missing, so a machine with only one of them skips the browser tests instead of failing them.
bool haveBrowser() {
    return !QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty();
}

// What headless Chromium shows of the contents page at `path` once `search` is typed.
QJsonObject seenInBrowser(const QString& path, const QString& search) {
    // The script gets the page's path and the search text as arguments, and its standard output is
    // parsed as one JSON object. It has 90 seconds for the whole run, browser start included.
    QProcess check;
    check.start(
        QStringLiteral("python3"),
        {QStringLiteral(KORVELIN_SOURCE_DIR "/tests/browser/contents_check.py"), path, search});
    // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns void.
    // After a failure the parse below still runs and, without valid JSON, gives an empty object.
    EXPECT_TRUE(check.waitForFinished(90'000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(check.readAllStandardOutput()).object();
}

// A complete reference, decimal, hexadecimal or named, passes through unchanged; other ampersands,
// angle brackets and quotes are escaped. The closing semicolon decides: "&amp;" stays as it is,
// while "&amp" without one has its ampersand escaped and becomes "&amp;amp".
TEST(ContentsPage, TitlesKeepTheirCharacterReferencesButNeverAddMarkup) {
    struct Case {
        QString source, inert;
    } cases[] = {
        {QStringLiteral("Q&amp;A"), QStringLiteral("Q&amp;A")},
        {QStringLiteral("&#20013;&#x6587;"), QStringLiteral("&#20013;&#x6587;")},
        {QStringLiteral("a & b"), QStringLiteral("a &amp; b")},
        {QStringLiteral("&amp"), QStringLiteral("&amp;amp")},
        {QStringLiteral("<script>x()</script>"),
         QStringLiteral("&lt;script&gt;x()&lt;/script&gt;")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say &quot;hi&quot;")},
    };
    for (const Case& c : cases) EXPECT_EQ(inertTitle(c.source), c.inert) << c.source.toStdString();
}

// What a person sees in a real browser: the search filters as they type, nothing is fetched,
// and a title holding script stays text.
TEST(ContentsPage, InABrowserTheSearchFiltersAndNoScriptOfATitleRuns) {
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test's own body;
    // inside a helper it would leave only the helper and the test would go on.
    if (!haveBrowser())
        GTEST_SKIP() << "chromium and chromedriver are not installed (scripts/install-deps.sh)";
    QTemporaryDir dir;
    const BackupFolder folder(dir.path(), QStringLiteral("alice"));
    // Making html/ also makes the user's folder above it, where the record and the contents page
    // are written.
    ASSERT_TRUE(QDir().mkpath(folder.htmlDir()));
    const QDateTime at(QDate(2026, 12, 15), QTime(9, 30));
    SavedRecord record(folder.savedRecord());
    ASSERT_TRUE(record.load().ok());
    record.add(test::recorded(at, QStringLiteral("http://127.0.0.1/a/3"),
                              QStringLiteral("3 旅行日记.html"), QStringLiteral("3 旅行日记")));
    // Two ways to run script are tried: the script element runs as soon as it is parsed as markup,
    // and the img runs its onerror handler once "x" fails to load. As markup, the img would also
    // ask for "x" and so show up among the requests.
    record.add(test::recorded(
        at, QStringLiteral("http://127.0.0.1/a/2"), QStringLiteral("2 x.html"),
        QStringLiteral(
            "2 <img src=x "
            "onerror=\"window.__injected=true\"><script>window.__injected=true</script>")));
    record.add(test::recorded(at, QStringLiteral("http://127.0.0.1/a/1"),
                              QStringLiteral("1 日记.html"),
                              QStringLiteral("1 日记 100%25 &amp; more")));
    ASSERT_TRUE(record.save().ok());
    ASSERT_TRUE(writeContentsPage(folder, record).ok());

    // The titles numbered 3 and 1 hold 日记 and the one numbered 2 does not, so 2 of the 3 rows stay
    // visible.
    const QJsonObject seen = seenInBrowser(folder.contentsPage(), QStringLiteral("日记"));
    EXPECT_EQ(seen[u"total"].toInt(), 3);
    EXPECT_EQ(seen[u"visible"].toInt(), 2);
    // The page's own count is read as a string, unlike total and visible: toInt on a JSON string
    // gives 0.
    EXPECT_EQ(seen[u"shown"].toString(), QStringLiteral("2"));
    // A key missing from the object reads as an empty array here and as false below, so these two
    // checks mean something only together with the counts above, which a missing key would turn
    // into 0.
    EXPECT_TRUE(seen[u"requests"].toArray().isEmpty());
    EXPECT_FALSE(seen[u"scriptRan"].toBool());
}

// --- The contents page a backup writes ------------------------------------------------------

using test::kUser;

// Runs whole backups against the sample service and compares the page's bytes. The dates given to
// at() are the backups' start times, which decide the order of the rows and stand in for a date
// that a page lacks.
class ContentsBackupTest : public test::BlogTest {
protected:
    // The name is spelled out here and not taken from BackupFolder, so a change of the file's name
    // makes these tests fail.
    QString contentsPath() const { return userDir() + QStringLiteral("/contents page.html"); }
    static QDateTime at(int day) {
        // The offset is fixed at 8 hours, 28800 seconds, so a backup's day does not depend on the
        // time zone of the machine running the test.
        return QDateTime(QDate(2026, 12, day), QTime(9, 30), Qt::OffsetFromUTC, 8 * 3600);
    }
    // A row of an article of the sample service, which dates every page as SampleArticle does.
    QByteArray row(const char* file, const char* number, const char* title, const char* date,
                   const char* id) const {
        // The title goes in as given, so callers pass it already escaped. The five-argument arg()
        // fills all places in one pass; chained calls would also replace a "%2" that came in with
        // a title or file name.
        return QStringLiteral(
                   "<li><a class=\"title\" href=\"html/%1\"><span hidden>%2 </span>%3</a>"
                   "<span class=\"meta\">%4 · <a href=\"%5\" "
                   "rel=\"noreferrer\">原网页</a></span></li>\n")
            .arg(QString::fromUtf8(file), QString::fromUtf8(number), QString::fromUtf8(title),
                 QString::fromUtf8(date), articleUrl(QString::fromUtf8(id)))
            .toUtf8();
    }
    // The rows of the contents page, each as it stands.
    QList<QByteArray> rows() const {
        // split() drops the line ends, so one is put back to make a row equal to what row()
        // builds. This holds for rows on one line only: a title with a line break in it would be
        // cut off at the break.
        QList<QByteArray> rows;
        for (const QByteArray& line : readAll(contentsPath()).split('\n'))
            if (line.startsWith("<li>")) rows << line + '\n';
        return rows;
    }
};

// Every backup, complete or not, leaves a contents page of everything saved so far: the newest
// backup first, each backup's articles by launch number.
TEST_F(ContentsBackupTest, EveryBackupRewritesItNewestBackupFirst) {
    // Numbers follow the order of this list, so 二 is saved as 1 and 一 as 2.
    service.setUser(kUser, {{{QStringLiteral("a2"), QStringLiteral("二"), QString()},
                             {QStringLiteral("a1"), QStringLiteral("一"), QString()}},
                            {}});
    const test::BackupResult first = backup(at(14));
    EXPECT_TRUE(first.log.last().endsWith(QStringLiteral("，目录页：") + contentsPath()))
        << first.log.last().toStdString();
    service.addNewArticles(kUser, {{QStringLiteral("b3"), QStringLiteral("坏"), QString()},
                                   {QStringLiteral("b2"), QStringLiteral("<b>粗</b>"), QString()},
                                   {QStringLiteral("b1"), QStringLiteral("新"), QString()}});
    // The failed article still uses up its number: 坏 is number 1 and leaves no row, so the two
    // articles saved by this backup are 2 and 3.
    service.setFault(SampleService::articlePath(kUser, QStringLiteral("b3")),
                     {Fault::Kind::Status, 404});
    EXPECT_FALSE(backup(at(15)).summary.complete);

    // Four rows: two from the 15th, then two from the 14th, although the number 2 occurs in both.
    // The same title appears in two forms: in the file name the angle brackets became parentheses
    // and the slash is gone, while in the row the markup is escaped.
    EXPECT_EQ(readAll(contentsPath()),
              test::contentsPage(
                  "alice", 4,
                  row("2 (b)粗(b).html", "2", "&lt;b&gt;粗&lt;/b&gt;", "2026-12-01 08:00", "b2") +
                      row("3 新.html", "3", "新", "2026-12-01 08:00", "b1") +
                      row("1 二.html", "1", "二", "2026-12-01 08:00", "a2") +
                      row("2 一.html", "2", "一", "2026-12-01 08:00", "a1")));
}

// A folder where the contents page goes cannot be written over: the run says so, is not
// complete, and its closing line does not point to the folder as if it were the page.
TEST_F(ContentsBackupTest, AFolderInItsPlaceIsToldAndNotNamedAsThePage) {
    service.generate(kUser, 3, 0);
    // mkpath makes the user's folder as well, so the backup starts with the obstacle already in
    // place.
    ASSERT_TRUE(QDir().mkpath(contentsPath()));
    const test::BackupResult run = backup(at(14));
    EXPECT_FALSE(run.summary.complete);
    EXPECT_TRUE(run.log.join(u'\n').contains(words::cannotWriteContentsPage(QString())));
    EXPECT_TRUE(run.log.last().startsWith(QStringLiteral(">备份未完成")))
        << run.log.last().toStdString();
    EXPECT_FALSE(run.log.last().contains(QStringLiteral("目录页：")))
        << run.log.last().toStdString();
    // The folder must outlive the failed write: a run may not remove it to make room for the page.
    EXPECT_TRUE(QFileInfo(contentsPath()).isDir());
}

// Each backup numbers its articles from 1: a row shows the article's own title, the number
// hidden where the search still finds it, and the date its page showed, or else the day it was
// saved (an article without a date line, or one a record of an older version lists).
TEST_F(ContentsBackupTest, ARowShowsTheTitleWithoutItsNumberAndThePagesDateOrTheDaySaved) {
    // This address is in no list given to the service below, so its row can come only from the
    // record written by hand here.
    const QString old = url(SampleService::articlePath(kUser, QStringLiteral("o")));
    ASSERT_TRUE(QDir().mkpath(userDir()));
    // The line has four fields and none for the page's date, so the row falls back to the day in
    // its first field, 2026-12-10. The doubled backslashes put a literal \t into the heading,
    // while the single ones are the real tabs between fields.
    ASSERT_NO_FATAL_FAILURE(test::writeFile(
        userDir() + QStringLiteral("/saved.tsv"),
        "# Saved articles: backup start time, address, file in html/, numbered title "
        "(tab-separated; \\\\ \\t \\r \\n escaped)\n"
        "2026-12-10T09:30:00+08:00\t" +
            old.toUtf8() + "\t5 旧.html\t5 旧\n"));
    ASSERT_TRUE(QDir().mkpath(userDir() + QStringLiteral("/html")));
    ASSERT_NO_FATAL_FAILURE(test::writeFile(userDir() + QStringLiteral("/html/5 旧.html"),
                                            articlePageBytes(u"5 旧", u"<p>旧</p>")));
    // The fifth value is the date the page shows. 二 has one and keeps it with its time; 一 has
    // none, so its row gets the backup's day alone, 2026-12-14.
    service.setUser(
        kUser, {{{QStringLiteral("a2"), QStringLiteral("二"), QString(), QString(),
                  QStringLiteral("2026-11-30 21:15")},
                 {QStringLiteral("a1"), QStringLiteral("一"), QString(), QString(), QString()}},
                {}});
    ASSERT_TRUE(backup(at(14)).summary.complete);
    // The title "2026 总结" starts with digits of its own: from "1 2026 总结" only the leading "1 " is
    // hidden, and 2026 stays. The tags around the other date must not reach the row.
    service.addNewArticles(kUser, {{QStringLiteral("b2"), QStringLiteral("2026 总结"), QString(),
                                    QString(), QStringLiteral("2026-12-14 10:00")},
                                   {QStringLiteral("b1"), QStringLiteral("新"), QString(),
                                    QString(), QStringLiteral("<b>2026-12-15</b>")}});
    ASSERT_TRUE(backup(at(15)).summary.complete);

    // Rows are ordered by when they were saved, not by the date they show: 二 shows 2026-11-30 yet
    // stands above 旧, which shows 2026-12-10, because it was saved on the 14th.
    EXPECT_EQ(rows(), (QList<QByteArray>{
                          row("1 2026 总结.html", "1", "2026 总结", "2026-12-14 10:00", "b2"),
                          row("2 新.html", "2", "新", "2026-12-15", "b1"),
                          row("1 二.html", "1", "二", "2026-11-30 21:15", "a2"),
                          row("2 一.html", "2", "一", "2026-12-14", "a1"),
                          row("5 旧.html", "5", "旧", "2026-12-10", "o"),
                      }));
}

// Records written before titles were kept still list every article, by the title its page holds.
TEST(ContentsPage, ALineWithoutATitleTakesItsPagesTitleOrItsFileName) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("html"));
    QFile page(dir.filePath(QStringLiteral("html/1 a.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The page's title has a slash that its file name lacks, so "a/b" in the row can have come
    // only from the page.
    page.write(articlePageBytes(QStringLiteral("1 a/b"), QStringLiteral("<p>x</p>")));
    page.close();
    QFile record(dir.filePath(QStringLiteral("saved.tsv")));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    // The first two lines have three fields and the last has four, so one record mixes both forms.
    // The file 2 gone.html is never made: with no page to read, its row takes the file name
    // without .html, split into number 2 and title "gone".
    record.write(
        "# Saved articles: backup start time, address, file in html/ (tab-separated; "
        "\\\\ \\t \\r \\n escaped)\n"
        "2026-12-01T08:00:00+08:00\thttp://h/alice/blog/item/1.html\t1 a.html\n"
        "2026-12-01T08:00:00+08:00\thttp://h/alice/blog/item/2.html\t2 gone.html\n"
        "2026-12-02T08:00:00+08:00\thttp://h/alice/blog/item/3.html\t1 c.html\t1 c?\n");
    // Closing writes out what QFile still holds in its buffer; without it, load() could read an
    // incomplete record.
    record.close();
    SavedRecord saved(record.fileName());
    ASSERT_TRUE(saved.load().ok());
    // BackupFolder joins a parent folder and a user's name. Here the temporary folder is itself
    // the user's folder, so its path is split into those two parts and its random name becomes the
    // user's.
    const QString user = QFileInfo(dir.path()).fileName();
    const BackupFolder folder(QFileInfo(dir.path()).path(), user);
    ASSERT_TRUE(writeContentsPage(folder, saved).ok());
    const auto row = [](const char* file, const char* number, const char* title, const char* date,
                        const char* id) {
        return QByteArray("<li><a class=\"title\" href=\"html/") + file + "\"><span hidden>" +
               number + " </span>" + title + "</a><span class=\"meta\">" + date +
               " · <a href=\"http://h/alice/blog/item/" + id +
               ".html\" rel=\"noreferrer\">原网页</a></span></li>\n";
    };
    EXPECT_EQ(readAll(folder.contentsPage()),
              test::contentsPage(user.toUtf8(), 3,
                                 row("1 c.html", "1", "c?", "2026-12-02", "3") +
                                     row("1 a.html", "1", "a/b", "2026-12-01", "1") +
                                     row("2 gone.html", "2", "gone", "2026-12-01", "2")));
}

// The contents page of versions before 1.5, contents.html, goes only when it holds nothing but
// what such a version wrote; a copy the user added to stays, and the run says so once.
TEST(LegacyContentsPage, GoesOnlyWhenItHoldsNothingElse) {
    QTemporaryDir dir;
    const QString user = QStringLiteral("alice");
    const BackupFolder folder(dir.path(), user);
    ASSERT_TRUE(QDir().mkpath(folder.htmlDir()));
    SavedRecord record(folder.savedRecord());
    ASSERT_TRUE(record.load().ok());
    const QDateTime at(QDate(2026, 12, 1), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);
    record.add(test::recorded(at, QStringLiteral("http://h/alice/blog/item/1.html"),
                              QStringLiteral("1 甲.html"), QStringLiteral("1 甲")));
    // The line break in this title makes its row span two lines of the page, so a comparison that
    // takes each line for a row would not recognise it.
    record.add(test::recorded(at, QStringLiteral("http://h/alice/blog/item/2.html"),
                              QStringLiteral("2 乙.html"), QStringLiteral("2 乙\n<续>")));
    ASSERT_TRUE(record.save().ok());
    ASSERT_TRUE(writeContentsPage(folder, record).ok());
    const QByteArray current = readAll(folder.contentsPage());
    const QByteArray rows =
        "<li><a class=\"title\" href=\"html/1 甲.html\"><span hidden>1 </span>甲</a><span "
        "class=\"meta\">2026-12-01 · <a href=\"http://h/alice/blog/item/1.html\" "
        "rel=\"noreferrer\">原网页</a></span></li>\n"
        "<li><a class=\"title\" href=\"html/2 乙.html\"><span hidden>2 </span>乙\n&lt;续&gt;</a>"
        "<span class=\"meta\">2026-12-01 · <a href=\"http://h/alice/blog/item/2.html\" "
        "rel=\"noreferrer\">原网页</a></span></li>\n";
    // An ASSERT, since the cases below are built from this page and these rows and would mean
    // little if they differed.
    ASSERT_EQ(current, test::contentsPage("alice", 2, rows));
    // Before the 2nd article, and before rows hid the number: the only change since.
    const QByteArray older = test::contentsPage(
        "alice", 1,
        "<li><a class=\"title\" href=\"html/2 乙.html\">2 乙\n&lt;续&gt;</a><span "
        "class=\"meta\">2026-12-01 · <a href=\"http://h/alice/blog/item/2.html\" "
        "rel=\"noreferrer\">原网页</a></span></li>\n");
    QByteArray noted = older;
    // The note goes in just before the list, outside the rows, so checking the rows alone would
    // not find it.
    noted.insert(noted.indexOf("<ol id="), "<p>我的笔记</p>\n");
    QByteArray miscounted = older;
    // The older page has one row, so this changes a single place: an "x" before the title's link,
    // with the count in the page left as it was.
    miscounted.replace("<li>", "<li>x");
    struct Case {
        const char* name;
        QByteArray legacy;
        bool goes;
    };
    // Only pages in the older form go, with rows or with none. Today's page stays under the old
    // name even though nobody added to it, and so do another user's page and one that breaks off
    // halfway.
    for (const Case& c : std::initializer_list<Case>{
             {"as an older version wrote it", older, true},
             {"a copy of today's page", current, false},
             {"no rows", test::contentsPage("alice", 0, {}), true},
             {"a note inserted", noted, false},
             {"a comment appended", current + "<!-- 2026 年的备份 -->\n", false},
             {"a row changed", miscounted, false},
             {"another user's page", test::contentsPage("bob", 2, rows), false},
             {"the first bytes only", older.first(older.size() / 2), false},
         }) {
        // Written anew for each case, because the case before may have removed it.
        ASSERT_NO_FATAL_FAILURE(test::writeFile(folder.legacyContentsPage(), c.legacy));
        QStringList notes;
        ASSERT_TRUE(
            writeContentsPage(folder, record, [&](const QString& line) { notes << line; }).ok());
        // Whatever happens to the old file, the current page comes out the same, byte for byte.
        EXPECT_EQ(readAll(folder.contentsPage()), current);
        EXPECT_EQ(!QFileInfo::exists(folder.legacyContentsPage()), c.goes) << c.name;
        EXPECT_EQ(notes.size(), c.goes ? 0 : 1) << c.name;
        if (!c.goes) {
            EXPECT_EQ(readAll(folder.legacyContentsPage()), c.legacy) << c.name;
        }
    }
}

// The page a real backup wrote, in a real browser: a title holding script stays text, the
// search filters, finds the number a row no longer shows, and nothing is fetched.
TEST_F(ContentsBackupTest, InABrowserTheWrittenPageFiltersAndRunsNoScriptOfATitle) {
    if (!haveBrowser())
        GTEST_SKIP() << "chromium and chromedriver are not installed (scripts/install-deps.sh)";
    // The title with the script ends in 日记, so the search keeps it visible: its text is checked
    // while shown, not while filtered out. The list order numbers the articles 1, 2 and 3.
    service.setUser(kUser, {{{QStringLiteral("s"),
                              QStringLiteral("<script>window.injected=true</script><img src=x "
                                             "onerror=\"window.injected=true\">日记"),
                              QString()},
                             {QStringLiteral("t"), QStringLiteral("旅行日记"), QString()},
                             {QStringLiteral("u"), QStringLiteral("读书笔记"), QString()}},
                            {}});
    ASSERT_TRUE(backup().summary.complete);
    const QJsonObject seen = seenInBrowser(contentsPath(), QStringLiteral("日记"));
    EXPECT_EQ(seen[u"total"].toInt(), 3);
    EXPECT_EQ(seen[u"visible"].toInt(), 2);
    EXPECT_EQ(seen[u"shown"].toString(), QStringLiteral("2"));
    EXPECT_TRUE(seen[u"requests"].toArray().isEmpty());
    EXPECT_FALSE(seen[u"scriptRan"].toBool());
    // The number the backup gave an article is found, though no title shows it.
    const QJsonObject byNumber = seenInBrowser(contentsPath(), QStringLiteral("3"));
    // Only 读书笔记 was saved as number 3, and no title contains that digit, so the match comes from
    // the hidden number, which is absent from the title reported here.
    EXPECT_EQ(byNumber[u"titles"].toArray(), QJsonArray{QStringLiteral("读书笔记")});
    EXPECT_EQ(byNumber[u"shown"].toString(), QStringLiteral("1"));
}

}  // namespace
