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
    std::map<QString, QByteArray> pages;
    const auto articles = service.user(QStringLiteral("alice")).articles;
    for (int i = 0; i < articles.size(); ++i) {
        const QString title = QString::number(i + 1) + u' ' + articles[i].title;
        pages[fileNameStem(title) + QStringLiteral(".html")] =
            articlePageBytes(title, sample::articleBody(articles[i]));
    }

    const QString index = dir() + QStringLiteral("/alice/alice.html");
    for (int delay : randomDelays(5, 30, 700)) {
        killAfter(args("backup"), delay);
        checkFolder(dir() + QStringLiteral("/alice/html"), pages);
        // A killed run adds nothing to the index page: it only ever holds whole documents.
        const QByteArray documents = readAll(index);
        EXPECT_EQ(documents.count("<html>"), documents.count("</table>\r\n</body>\r\n</html>"));
        EXPECT_TRUE(documents.isEmpty() || documents.endsWith("</html>"));
        EXPECT_EQ(ini::readValue(configPath(), u"other", u"lastURL").value(),
                  QStringLiteral("keep"));
        EXPECT_EQ(ini::readValue(configPath(), u"alice", u"lastURL").value(), QString());
    }
    service.setLatencyMs(0);
    EXPECT_EQ(test::runCli(args("backup")).exitCode, 0);
    EXPECT_EQ(checkFolder(dir() + QStringLiteral("/alice/html"), pages), 150);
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
