// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/resource.h>

#include <QProcess>
#include <QThread>
#include <csignal>
#include <iostream>
#include <map>
#include <random>

#include "archive/ArticlePage.h"
#include "config/IniFile.h"
#include "service/ServiceAddress.h"
#include "support/Articles.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "words/RecordLines.h"

using namespace korvelin;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

constexpr unsigned kSeed = 20261215;
using test::kUser;

class KillSafetyTest : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        ASSERT_TRUE(ini::writeValue(configPath(), u"other", u"lastURL", u"keep"));
        QFile settingsFile(dir() + QStringLiteral("/korvelin.ini"));
        ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly));
        settingsFile.write("[Korvelin]\nBlogHost=" + service.baseUrl().toUtf8() + "\nPhotoHost=" +
                           service.baseUrl().toUtf8() + "\nJobs=4\nRetryDelay=0.01\n");
    }

    QStringList args(const char* command) const {
        return {QString::fromLatin1(command), QStringLiteral("alice"), QStringLiteral("--dir"),
                dir()};
    }

    // Starts the CLI and kills it with SIGKILL after `delayMs`.
    void killAfter(const QStringList& arguments, int delayMs) {
        QProcess p;
        p.start(QStringLiteral(KORVELIN_CLI), arguments);
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(delayMs));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
    }

    // Every file in `folder` is either a temporary file no run reads (hidden, .part) or exactly
    // one of `expected`; returns how many complete files there are.
    int checkFolder(const QString& folder, const std::map<QString, QByteArray>& expected) {
        int complete = 0;
        for (const QString& name : filesIn(folder)) {
            if (name.startsWith(QStringLiteral(".korvelin-")) &&
                name.endsWith(QStringLiteral(".part")))
                continue;
            auto it = expected.find(name);
            if (it == expected.end()) {
                ADD_FAILURE() << "unexpected file " << name.toStdString();
                continue;
            }
            EXPECT_EQ(readAll(folder + u'/' + name), it->second) << name.toStdString();
            ++complete;
        }
        return complete;
    }

    // Every file in html/ is a temporary file no run reads or a whole page "{n} {title}.html" of
    // one of `articles` (a run after a killed one numbers what it still fetches from 1); returns
    // how many pages each article has.
    std::map<QString, int> checkPages(const QString& folder,
                                      const QList<sample::SampleArticle>& articles) {
        std::map<QString, int> pagesOf;
        for (const QString& name : filesIn(folder)) {
            if (name.startsWith(QStringLiteral(".korvelin-")) &&
                name.endsWith(QStringLiteral(".part")))
                continue;
            const QString numbered = name.chopped(5);
            const QString title = numbered.section(u' ', 1);
            const auto article =
                std::find_if(articles.begin(), articles.end(),
                             [&](const sample::SampleArticle& a) { return a.title == title; });
            if (!name.endsWith(QStringLiteral(".html")) || article == articles.end()) {
                ADD_FAILURE() << "unexpected file " << name.toStdString();
                continue;
            }
            EXPECT_EQ(readAll(folder + u'/' + name),
                      articlePageBytes(numbered, sample::articleBody(*article)))
                << name.toStdString();
            ++pagesOf[article->id];
        }
        return pagesOf;
    }

    std::vector<int> randomDelays(int count, int fromMs, int toMs) {
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<int> pick(fromMs, toMs);
        std::vector<int> delays;
        for (int i = 0; i < count; ++i) delays.push_back(pick(random));
        std::cout << "kill seed " << kSeed << ", delays (ms):";
        for (int d : delays) std::cout << ' ' << d;
        std::cout << std::endl;
        return delays;
    }
};

TEST_F(KillSafetyTest, AKilledBackupLeavesOnlyWholePagesAndAnIntactConfig) {
    service.generate(QStringLiteral("alice"), 150, 0);
    service.setLatencyMs(15);
    const auto articles = service.user(QStringLiteral("alice")).articles;
    const QString html = dir() + QStringLiteral("/alice/html");

    const QString index = dir() + QStringLiteral("/alice/alice.html");
    for (int delay : randomDelays(5, 30, 700)) {
        killAfter(args("backup"), delay);
        checkPages(html, articles);
        // A killed run adds nothing to the index page: it only ever holds whole documents.
        const QByteArray documents = readAll(index);
        EXPECT_EQ(documents.count("<html>"), documents.count("</table>\r\n</body>\r\n</html>"));
        EXPECT_TRUE(documents.isEmpty() || documents.endsWith("</html>"));
        EXPECT_EQ(ini::readValue(configPath(), u"other", u"lastURL").value(),
                  QStringLiteral("keep"));
        // None yet, or, once a run has come to its end before the kill (taking in what the
        // killed ones saved, it has less to fetch), the newest article.
        const QString point = ini::readValue(configPath(), u"alice", u"lastURL").value();
        if (!point.isEmpty()) {
            EXPECT_EQ(point,
                      url(SampleService::articlePath(QStringLiteral("alice"), articles[0].id)));
        }
    }
    service.setLatencyMs(0);
    EXPECT_EQ(test::runCli(args("backup")).exitCode, 0);
    // What the killed runs wrote is taken in, not saved a second time: one page per article,
    // and the folder is whole.
    const std::map<QString, int> pagesOf = checkPages(html, articles);
    EXPECT_EQ(pagesOf.size(), size_t(articles.size()));
    for (const auto& [id, count] : pagesOf) EXPECT_EQ(count, 1) << id.toStdString();
    const test::CliResult verified = test::runCli(args("verify"));
    EXPECT_EQ(verified.exitCode, 0) << verified.lines.join(u'\n').toStdString();
    EXPECT_EQ(ini::readValue(configPath(), u"alice", u"lastURL").value(),
              url(SampleService::articlePath(QStringLiteral("alice"), articles[0].id)));
    EXPECT_EQ(ini::readValue(configPath(), u"other", u"lastURL").value(), QStringLiteral("keep"));
}

TEST_F(KillSafetyTest, AKilledAlbumDownloadLeavesOnlyWholePictures) {
    service.generate(QStringLiteral("alice"), 0, 120);
    service.setLatencyMs(15);
    std::map<QString, QByteArray> pictures;
    for (const QString& link : service.user(QStringLiteral("alice")).albumLinks) {
        const QString tail = service::pictureTail(service.baseUrl() + link);
        pictures[tail.mid(1)] =
            service.file(service::pictureAddress({}, u"alice", tail).toStdString());
    }
    for (int delay : randomDelays(4, 30, 500)) {
        killAfter(args("album"), delay);
        checkFolder(dir() + QStringLiteral("/alice/pic"), pictures);
    }
    service.setLatencyMs(0);
    EXPECT_EQ(test::runCli(args("album")).exitCode, 0);
    EXPECT_EQ(checkFolder(dir() + QStringLiteral("/alice/pic"), pictures), 120);
}

// A full disk, simulated with a file-size limit (root ignores permissions). The program itself
// ignores SIGXFSZ, so every write fails with its reason instead of killing it.
void limitFileSize() {
    struct rlimit limit {
        8192, 8192
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

// A file-size limit of `bytes`, set in the child as limitFileSize() does.
std::function<void()> limitFileSizeTo(qint64 bytes) {
    return [bytes] {
        const struct rlimit limit { rlim_t(bytes), rlim_t(bytes) };
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
    };
}

// A run that wrote its pages but could not write its record (the disk filled up) leaves them
// noted in its journal: the next run takes them as they stand, with no request, rather than
// saving them again under the numbers it gives, so each article has one page and the folder is
// whole again.
TEST_F(KillSafetyTest, PagesOfARunCutByAFullDiskAreTakenInByTheNextRun) {
    service.generate(kUser, 60, 0);
    ASSERT_EQ(test::runCli(args("backup")).exitCode, 0);
    // Just over what the record holds now: new pages and the journal fit, a longer record (and
    // the index and contents pages, longer still) does not.
    const qint64 limit = QFileInfo(recordPath()).size() + 1;
    const QByteArray recordBefore = readAll(recordPath());
    const QList<sample::SampleArticle> cut = test::articles(5, QStringLiteral("n"));
    service.addNewArticles(kUser, cut);

    const test::CliResult full = test::runCli(args("backup"), limitFileSizeTo(limit));
    ASSERT_EQ(full.exitCode, 1);
    ASSERT_TRUE(full.errors.contains(words::cannotWriteRecord(QString())))
        << full.errors.toStdString();
    ASSERT_EQ(readAll(recordPath()), recordBefore);
    ASSERT_EQ(filesIn(htmlDir()).size(), 65) << "the pages of the cut run fit";

    service.addNewArticles(kUser, {test::article(QStringLiteral("later"))});
    const test::CliResult next = test::runCli(args("backup"));
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_TRUE(next.errorLines().contains(words::cutRunPagesFound(5, recordPath())))
        << next.errors.toStdString();
    // The pages of the cut run keep the numbers it gave them; the new article is number 1.
    QStringList saved = next.lines;
    saved.sort();
    EXPECT_EQ(saved, (QStringList{QStringLiteral("1 标题later"), QStringLiteral("1 标题n5"),
                                  QStringLiteral("2 标题n4"), QStringLiteral("3 标题n3"),
                                  QStringLiteral("4 标题n2"), QStringLiteral("5 标题n1")}));
    EXPECT_EQ(filesIn(htmlDir()).size(), 66);
    for (const auto& article : cut)
        EXPECT_EQ(requestsOf(SampleService::articlePath(kUser, article.id)), 1)
            << article.id.toStdString();
    const test::CliResult verified = test::runCli(args("verify"));
    EXPECT_EQ(verified.exitCode, 0) << verified.lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(userDir() + QStringLiteral("/.korvelin-journal")));
}

// The article that does not fit fails, leaves nothing behind, and the resume point stays.
TEST_F(KillSafetyTest, AFullDiskFailsTheArticleAndKeepsTheResumePoint) {
    service.setUser(
        QStringLiteral("alice"),
        {{{QStringLiteral("big"), QStringLiteral("大文章"),
           QStringLiteral("<p>长</p>").repeated(2000)},
          {QStringLiteral("small"), QStringLiteral("小文章"), QStringLiteral("<p>短</p>")}},
         {}});
    const test::CliResult result = test::runCli(args("backup"), limitFileSize);
    EXPECT_EQ(result.exitCode, 1);
    const QString html = dir() + QStringLiteral("/alice/html");
    EXPECT_EQ(filesIn(html), QStringList{QStringLiteral("2 小文章.html")});
    // Failure lines go to stderr.
    const QStringList failed = result.errors.split(u'\n').filter(QStringLiteral("1 保存失败 "));
    ASSERT_EQ(failed.size(), 1) << result.errors.toStdString();
    EXPECT_TRUE(failed[0].contains(html + QStringLiteral("/1 大文章.html")))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(QStringLiteral("too large"), Qt::CaseInsensitive))
        << failed[0].toStdString();
    EXPECT_EQ(ini::readValue(configPath(), u"alice", u"lastURL").value(), QString());
}

// The index page and config.ini under the same limit: each fails with the system's reason; the
// index page is cut back to its length before the run, config.ini stays as it was.
TEST_F(KillSafetyTest, AFullDiskLeavesTheIndexPageAndConfigAsTheyWere) {
    service.setUser(
        QStringLiteral("alice"),
        {{{QStringLiteral("a"), QStringLiteral("短"), QStringLiteral("<p>短</p>")}}, {}});
    const QString index = dir() + QStringLiteral("/alice/alice.html");
    ASSERT_TRUE(QDir().mkpath(dir() + QStringLiteral("/alice")));
    struct Case {
        const char* name;
        QString path;
        QString notice;
    };
    for (const Case& c :
         {Case{"index page", index, words::cannotWriteIndexPage(QString())},
          Case{"config.ini", configPath(), words::cannotWriteResumePoint(QString())}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(index);
        ASSERT_TRUE(ini::writeValue(configPath(), u"other", u"lastURL", u"keep"));
        // The file in question nearly fills the limit; the other one stays small.
        QFile full(c.path);
        ASSERT_TRUE(full.open(QIODevice::Append));
        full.write(QByteArray(8150 - full.size(), ';'));
        full.close();
        const QByteArray before = readAll(c.path);

        const test::CliResult result = test::runCli(args("backup"), limitFileSize);
        EXPECT_EQ(result.exitCode, 1);
        const QStringList notices = result.errorLines().filter(c.notice);
        ASSERT_EQ(notices.size(), 1) << result.errors.toStdString();
        EXPECT_EQ(notices[0], c.notice + c.path + QStringLiteral(": File too large"));
        EXPECT_EQ(readAll(c.path), before);
        EXPECT_EQ(ini::readValue(configPath(), u"alice", u"lastURL").value(), QString());
    }
}

}  // namespace
