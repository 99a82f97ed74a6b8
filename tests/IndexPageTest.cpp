// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/resource.h>

#include <QTemporaryDir>
#include <QTimeZone>
#include <csignal>

#include "archive/IndexPage.h"
#include "backup/BackupRun.h"
#include "config/IniFile.h"
#include "support/BrowserLinks.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"
#include "words/RecordLines.h"

using namespace korvelin;
using korvelin::sample::SampleService;
using korvelin::test::readAll;
using korvelin::test::RecordingSink;

namespace {

// Checks the HTML index to which every backup run appends one document, byte for byte where
// possible. document() and row() spell out the expected markup, which is compared with the file on
// disk. Some tests run whole backups against the sample service with a fixed start time and
// Chinese locale; others drive IndexPage directly, opening it and then appending rows that a
// callback supplies. Between them they cover the date text, escaping in links and titles, the
// order of many rows, and what remains after a failed write.
const QLocale kChina(QLocale::Chinese, QLocale::China);

TEST(IndexStartTime, ShortDateAndLongTimeWithoutTheTimeAtMidnight) {
    const QDate day(2026, 12, 15);
    EXPECT_EQ(IndexPage::startTimeText(QDateTime(day, QTime(16, 5, 6)), kChina),
              QStringLiteral("2026/12/15 16:05:06"));
    // The form follows the locale: here a two-digit year and a 12-hour clock.
    EXPECT_EQ(IndexPage::startTimeText(QDateTime(day, QTime(16, 5, 6)),
                                       QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("12/15/26 4:05:06 PM"));
    EXPECT_EQ(IndexPage::startTimeText(QDateTime(day, QTime(0, 0)), kChina),
              QStringLiteral("2026/12/15"));
    // Only exactly 00:00:00 drops the time; one second later it is shown again.
    EXPECT_EQ(IndexPage::startTimeText(QDateTime(day, QTime(0, 0, 1)), kChina),
              QStringLiteral("2026/12/15 00:00:01"));
}

// The expected document of one run. Nothing follows the closing html tag, not even a line break,
// so the next run's document starts right behind it.
QByteArray document(const QByteArray& user, const QByteArray& time, const QByteArray& rows) {
    return "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=utf-8\">\r\n"
           "<title>" +
           user +
           "的博客</title>\r\n<style type=\"text/css\">\r\nbody{font-size: 12pt;}\r\n"
           "a{color: #000000;text-decoration : none;font-size: 10pt;}\r\n"
           "a:hover {color: red;text-decoration : underline;}\r\n</style>\r\n</head>\r\n<body>\r\n"
           "<h2>" +
           user + "的博客<h4>[备份时间：" + time + "]</h4></h2>\r\n<table>\r\n" + rows +
           "</table>\r\n</body>\r\n</html>";
}

// Escapes nothing: callers pass the file name and title exactly as they should stand in the
// markup, the file name without its ".html".
QByteArray row(const QString& web, const QString& file, const QString& title) {
    return "<tr><td><a href=\"" + web.toUtf8() +
           "\" target=_blank>[原网页]</a></td><td><a href=\"html/" + file.toUtf8() +
           ".html\" target=_blank>" + title.toUtf8() + "</a></td></tr>\r\n";
}

class IndexPageTest : public test::ServiceTest {
protected:
    // Runs one complete backup of alice. The optional pointers receive the summary and the log
    // lines for tests that look beyond the index.
    void backupAt(const QDateTime& start, RunSummary* summary = nullptr,
                  QStringList* log = nullptr) {
        RecordingSink sink;
        // The clock returns the given start, so the time printed in the index is known beforehand.
        BackupRun run(dir(), QStringLiteral("alice"), settings, sink,
                      StartClock{[start] { return start; }, kChina});
        // A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(run.prepare().ok());
        run.execute();
        if (summary) *summary = run.summary();
        if (log) *log = sink.lines();
    }
    QString web(const QString& id) {
        return url(SampleService::articlePath(QStringLiteral("alice"), id));
    }
    QString indexPath() const { return dir() + QStringLiteral("/alice/alice.html"); }
};

TEST_F(IndexPageTest, EveryRunAppendsOneDocumentWithItsOwnArticlesAndTime) {
    service.setUser(QStringLiteral("alice"),
                    {{{QStringLiteral("b"), QStringLiteral("Q&A <2>"), QString()},
                      {QStringLiteral("a"), QStringLiteral("春天"), QString()}},
                     {}});
    backupAt(QDateTime(QDate(2026, 12, 15), QTime(16, 5, 6)));
    // The link and the title are escaped differently. In the file name "<2>" has become "(2)" and
    // "&" is written "&amp;"; in the visible title only "<" is replaced.
    const QByteArray first = document(
        "alice", "2026/12/15 16:05:06",
        row(web(QStringLiteral("b")), QStringLiteral("1 Q&amp;A (2)"),
            QStringLiteral("1 Q&A &lt;2>")) +
            row(web(QStringLiteral("a")), QStringLiteral("2 春天"), QStringLiteral("2 春天")));
    EXPECT_EQ(readAll(indexPath()), first);

    service.addNewArticles(QStringLiteral("alice"),
                           {{QStringLiteral("c"), QStringLiteral("新"), QString()}});
    // A start at midnight, so the heading shows the date alone.
    backupAt(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    // The first document must still be there unchanged in front of the new one. Numbering starts
    // again at 1, and only the article saved by this run is listed.
    EXPECT_EQ(readAll(indexPath()),
              first + document("alice", "2026/12/16",
                               row(web(QStringLiteral("c")), QStringLiteral("1 新"),
                                   QStringLiteral("1 新"))));

    backupAt(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));  // nothing new: an empty table
    EXPECT_TRUE(readAll(indexPath())
                    .endsWith("[备份时间：2026/12/17 "
                              "09:00:00]</h4></h2>\r\n<table>\r\n</table>\r\n</body>\r\n</html>"));
}

TEST_F(IndexPageTest, EveryLocalLinkOpensThePageAsABrowserReadsIt) {
    const QStringList titles = {
        QStringLiteral("Q&amp;A"),     QStringLiteral("&lt;b&gt; 粗体"),
        QStringLiteral("涨了 100%25"), QStringLiteral("%"),
        QStringLiteral("50% off"),     QStringLiteral("第#1"),
        QStringLiteral("两  个 空格"), QStringLiteral("R&D"),
        QStringLiteral("a &copy b"),   QStringLiteral("&#20013;文"),
        QStringLiteral("tab\there"),   QStringLiteral("行\r\n尾"),
        QStringLiteral("普通标题"),
    };
    sample::SampleUser site;
    // Ids run from t0 to t12, while the numbers in titles and file names start at 1: t6 is number
    // 7.
    for (int i = 0; i < titles.size(); ++i)
        site.articles.append({QStringLiteral("t%1").arg(i), titles[i], QString()});
    service.setUser(QStringLiteral("alice"), site);
    backupAt(QDateTime(QDate(2026, 12, 15), QTime(16, 5, 6)));

    const QString text = QString::fromUtf8(readAll(indexPath()));
    const QString local = QStringLiteral("<td><a href=\"html/");
    QStringList opened;
    for (qsizetype at = text.indexOf(local); at >= 0; at = text.indexOf(local, at + 1)) {
        // Steps back over the five characters of "html/", so that the link is read from its
        // beginning up to the closing quote.
        const qsizetype start = at + local.size() - 5;
        const QString href = text.mid(start, text.indexOf(u'"', start) - start);
        const QString file = test::fileABrowserOpens(href);
        // Links are relative to the folder of the index, so the file is looked for under alice.
        EXPECT_TRUE(QFileInfo(dir() + QStringLiteral("/alice/") + file).isFile())
            << href.toStdString() << " -> " << file.toStdString();
        opened.append(file);
    }
    // Without this count the loop would pass even if it had found no link at all.
    EXPECT_EQ(opened.size(), titles.size());

    // The visible title and the service address stand unescaped (tabs and line breaks are
    // spaces by then); a title without "&" or "%" keeps the row it always had.
    for (int i = 0; i < titles.size(); ++i) {
        QString numbered = QString::number(i + 1) + u' ' + titles[i];
        // Each control character becomes a space of its own, so the CR LF in a title leaves two
        // spaces.
        for (QChar& c : numbered)
            if (c.unicode() < 0x20) c = u' ';
        EXPECT_TRUE(text.contains(QStringLiteral(" target=_blank>") + numbered +
                                  QStringLiteral("</a></td></tr>")))
            << numbered.toStdString();
    }
    EXPECT_TRUE(text.contains(
        QString::fromUtf8(row(web(QStringLiteral("t12")), QStringLiteral("13 普通标题"),
                              QStringLiteral("13 普通标题")))));
    EXPECT_TRUE(text.contains(
        QString::fromUtf8(row(web(QStringLiteral("t6")), QStringLiteral("7 两  个 空格"),
                              QStringLiteral("7 两  个 空格")))));
}

TEST_F(IndexPageTest, MarkupInATitleIsInertInTheRowAndUnchangedOnTheArticlePage) {
    // Mixes live markup with text that is already escaped, to show that the one is defused and the
    // other is not escaped twice in the visible title.
    const QString title = QStringLiteral("<img src=x onerror=alert(1)> &amp; &lt;b&gt; 春");
    service.setUser(QStringLiteral("alice"), {{{QStringLiteral("x"), title, QString()}}, {}});
    backupAt(QDateTime(QDate(2026, 12, 15), QTime(16, 5, 6)));
    // Only "<" is written as a reference; what the service escaped already stays as it was.
    EXPECT_TRUE(
        readAll(indexPath())
            .contains(
                row(web(QStringLiteral("x")),
                    QStringLiteral("1 (img src=x onerror=alert(1)) &amp;amp; &amp;lt;b&amp;gt; 春"),
                    QStringLiteral("1 &lt;img src=x onerror=alert(1)> &amp; &lt;b&gt; 春"))));
    // On disk the name really contains "&amp;"; only the angle brackets were replaced. That is why
    // the link above has "&amp;amp;": a browser decodes it once and arrives at this name.
    const QByteArray page =
        readAll(dir() + QStringLiteral(
                            "/alice/html/1 (img src=x onerror=alert(1)) &amp; &lt;b&gt; 春.html"));
    EXPECT_TRUE(page.contains("<title>1 " + title.toUtf8() + "</title>"));
}

// The rows as the run hands them over, in launch order, each with its page's link written by the
// page: a document of several slices is the same bytes as one written whole.
TEST_F(IndexPageTest, ADocumentOfManySlicesHoldsEveryRowInOrder) {
    constexpr int kRows = 1100;  // written in several slices
    QByteArray rows;
    for (int id = 1; id <= kRows; ++id)
        rows += row(QStringLiteral("w%1").arg(id), QString::number(id), QString::number(id));
    IndexPage page;
    ASSERT_TRUE(
        page.open(dir() + QStringLiteral("/i.html"), QStringLiteral("u"), QStringLiteral("t")));
    // The callback gets an index from 0, while launch numbers and file names count from 1.
    ASSERT_TRUE(page.append(kRows, [](size_t i) {
        ArticleEntry entry = ArticleEntry::at(QStringLiteral("w%1").arg(i + 1));
        entry.launchNumber = int(i + 1);
        entry.fileName = QStringLiteral("%1.html").arg(i + 1);
        entry.title = QString::number(i + 1);
        return entry;
    }));
    EXPECT_EQ(readAll(dir() + QStringLiteral("/i.html")), document("u", "t", rows));
}

TEST_F(IndexPageTest, AnIndexThatCannotBeWrittenIsReportedAndKeepsTheResumePoint) {
    service.setUser(QStringLiteral("alice"),
                    {{{QStringLiteral("a"), QStringLiteral("t"), QString()}}, {}});
    // A folder makes the write fail for any user, whereas file permissions would not stop root.
    QDir().mkpath(indexPath());  // a folder where the file belongs
    RunSummary summary;
    QStringList log;
    backupAt(QDateTime::currentDateTime(), &summary, &log);
    EXPECT_FALSE(summary.complete);
    // The article itself was saved; only the index failed. The run still counts as incomplete, so
    // no resume point is stored.
    EXPECT_EQ(summary.saved, 1);
    EXPECT_TRUE(QFile::exists(dir() + QStringLiteral("/alice/html/1 t.html")));
    EXPECT_TRUE(log.first().startsWith(words::cannotWriteIndexPage(indexPath())));
    EXPECT_EQ(ini::readValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL").value(),
              QString());
}

// A document of several mebibytes goes out a slice at a time: the same bytes as one made whole,
// and a slice that does not fit takes the ones before it away again.
TEST(IndexPageSlices, ALargeDocumentIsWholeOrNotThere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alice.html"));
    constexpr size_t kRows = 20000;
    // Supplies the rows to the index and to the expected bytes alike, so both sides describe the
    // same articles.
    const auto articleAt = [](size_t i) {
        const int id = int(i + 1);
        ArticleEntry entry =
            ArticleEntry::at(QStringLiteral("http://h/alice/blog/item/%1.html").arg(id));
        entry.launchNumber = id;
        entry.fileName = QStringLiteral("%1 标题.html").arg(id);
        entry.title = QStringLiteral("%1 一篇相当长的文章标题，好让索引页超过几个兆字节").arg(id);
        return entry;
    };
    QByteArray rows;
    for (size_t i = 0; i < kRows; ++i) {
        const ArticleEntry entry = articleAt(i);
        rows += row(entry.address, QStringLiteral("%1 标题").arg(i + 1), entry.title);
    }
    const QByteArray page = document("alice", "2026/12/15", rows);
    // Guards the test itself: a smaller document might fit into too few slices to prove anything.
    ASSERT_GT(page.size(), 3 * 1024 * 1024);

    IndexPage index;
    ASSERT_TRUE(index.open(path, QStringLiteral("alice"), QStringLiteral("2026/12/15")).ok());
    ASSERT_TRUE(index.append(kRows, articleAt).ok());
    ASSERT_EQ(readAll(path), page);

    // Room for a little more than one slice: the second fails, and the file is as it was.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limit = saved;
    // The limit applies to the size of the whole file, so the first document is counted in. The
    // 1.5 MiB left over cannot hold a second document of more than 3 MiB.
    limit.rlim_cur = rlim_t(page.size() + 1536 * 1024);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that append can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const Outcome second = index.append(kRows, articleAt);
    // The limit holds for the whole process, so it is lifted before the assertions; a failing
    // ASSERT would otherwise leave it in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(second.ok());
    EXPECT_TRUE(second.error().reason().contains(path));
    // The part of the second document that did fit has been cut off again, leaving exactly the
    // first one.
    EXPECT_EQ(readAll(path), page);
}

}  // namespace
