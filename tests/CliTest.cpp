#include "config/IniFile.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

#include <QProcess>
#include <QThread>

#include <csignal>

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

struct CliResult {
    int exitCode;
    QStringList lines;
    QString errors;
};

class CliTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        writeIni(QByteArray());
    }
    // korvelin.ini in --dir; short retry waits for tests, plus `extra` lines.
    void writeIni(const QByteArray& extra) {
        QFile ini(dir() + QStringLiteral("/korvelin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Korvelin]\r\nRetryDelay=0.01\r\nRetryAfterCap=0.05\r\n" + extra);
    }
    CliResult cli(QStringList args) {
        QProcess p;
        p.setProgram(QStringLiteral(KORVELIN_CLI));
        p.setArguments(args);
        p.start();
        EXPECT_TRUE(p.waitForFinished(60'000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        return {p.exitCode(), out.split(u'\n', Qt::SkipEmptyParts), QString::fromUtf8(p.readAllStandardError())};
    }
    QStringList common() const {
        return {QStringLiteral("--dir"), dir(), QStringLiteral("--blog-host"), service.baseUrl(),
                QStringLiteral("--photo-host"), service.baseUrl(), QStringLiteral("--timeout"),
                QStringLiteral("2")};
    }
};

TEST_F(CliTest, UsageErrorsExitWithTwoAndCreateNothing) {
    const CliResult help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--dir", "--blog-host", "--photo-host", "--jobs", "--timeout", "--version"})
        EXPECT_TRUE(help.lines.join(u'\n').contains(QLatin1String(option))) << option;

    const QList<QStringList> bad = {
        {},
        {QStringLiteral("backup")},
        {QStringLiteral("restore"), QStringLiteral("alice")},
        {QStringLiteral("backup"), QStringLiteral("alice"), QStringLiteral("--jobs"), QStringLiteral("0")},
        {QStringLiteral("backup"), QStringLiteral("alice"), QStringLiteral("--jobs"), QStringLiteral("65")},
        {QStringLiteral("backup"), QStringLiteral("  \t ")},
        {QStringLiteral("backup"), QStringLiteral(" .. ")},
        {QStringLiteral("album"), QStringLiteral("a/b")},
        {QStringLiteral("backup"), QStringLiteral("..\\x")},
    };
    for (const QStringList& args : bad) {
        const CliResult r = cli(args + common());
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.errors.isEmpty());
    }
    EXPECT_EQ(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("korvelin.ini")});
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(CliTest, BackupPrintsTheLogLinesAndExitsZeroOnlyWhenComplete) {
    service.setUser(QStringLiteral("alice"),
                    {{{QStringLiteral("b"), QStringLiteral("第二篇"), QString()},
                      {QStringLiteral("a"), QStringLiteral("第一篇"), QString()}},
                     {}});
    // Settings come from korvelin.ini in --dir when no flag overrides them.
    writeIni("BlogHost=" + service.baseUrl().toUtf8() + "\r\n");

    const CliResult first = cli({QStringLiteral("backup"), QStringLiteral(" alice "), QStringLiteral("--dir"), dir()});
    EXPECT_EQ(first.exitCode, 0) << first.lines.join(u'\n').toStdString();
    ASSERT_EQ(first.lines.size(), 3);
    EXPECT_TRUE(first.lines.contains(QStringLiteral("1 第二篇")));
    EXPECT_TRUE(first.lines.contains(QStringLiteral("2 第一篇")));
    EXPECT_EQ(first.lines[2], QStringLiteral(">备份完成：保存 2 篇，失败 0 篇。索引页：%1/alice/alice.html").arg(dir()));

    service.addNewArticles(QStringLiteral("alice"), {{QStringLiteral("c"), QStringLiteral("第三篇"), QString()}});
    service.setFault(SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("c")), {Fault::Kind::Status, 502});
    const CliResult failed = cli(QStringList{QStringLiteral("backup"), QStringLiteral("alice")} + common());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.lines.first(),
              QStringLiteral("1 下载失败 %1/alice/blog/item/c.html (HTTP 502)").arg(service.baseUrl()));
    EXPECT_TRUE(failed.lines.contains(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。")));
}

TEST_F(CliTest, AlbumExitStatusFollowsThePictures) {
    service.generate(QStringLiteral("alice"), 0, 3);
    const CliResult ok = cli(QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common());
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.lines.size(), 4);
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/alice/pic")).size(), 3);

    const QString link = service.user(QStringLiteral("alice")).albumLinks[1];
    service.setFault(QStringLiteral("/alice/pic/item%1").arg(link.right(29)).toStdString(), {Fault::Kind::Reset});
    const CliResult broken = cli(QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common());
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.lines.filter(QStringLiteral("2 下载失败 ")).size() == 1) << broken.lines.join(u'\n').toStdString();
}

// A killed backup leaves only complete pages and an intact config.ini; the next run completes.
TEST_F(CliTest, AKilledBackupLeavesNoPartialPage) {
    service.generate(QStringLiteral("alice"), 120, 0);
    service.setLatencyMs(15);
    ASSERT_TRUE(ini::writeValue(dir() + QStringLiteral("/config.ini"), u"other", u"lastURL", u"keep"));
    const QStringList args = QStringList{QStringLiteral("backup"), QStringLiteral("alice"), QStringLiteral("--jobs"),
                                         QStringLiteral("4")} + common();
    for (int delayMs : {150, 400}) {
        QProcess p;
        p.start(QStringLiteral(KORVELIN_CLI), args);
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(delayMs);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        for (const QString& file : filesIn(dir() + QStringLiteral("/alice/html"))) {
            if (file.startsWith(u'.')) continue;  // temporary files: never read as pages
            EXPECT_TRUE(readAll(dir() + QStringLiteral("/alice/html/") + file).endsWith("</html>")) << file.toStdString();
        }
        EXPECT_EQ(ini::readValue(dir() + QStringLiteral("/config.ini"), u"other", u"lastURL").value(), QStringLiteral("keep"));
        EXPECT_EQ(ini::readValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL").value(), QString());
    }
    service.setLatencyMs(0);
    const CliResult rerun = cli(args);
    EXPECT_EQ(rerun.exitCode, 0);
    QStringList pages = filesIn(dir() + QStringLiteral("/alice/html")).filter(QStringLiteral(".html"));
    pages.erase(std::remove_if(pages.begin(), pages.end(), [](const QString& f) { return f.startsWith(u'.'); }), pages.end());
    EXPECT_EQ(pages.size(), 120);
    EXPECT_EQ(ini::readValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL").value(),
              service.baseUrl() + QString::fromStdString(SampleService::articlePath(
                                      QStringLiteral("alice"), service.user(QStringLiteral("alice")).articles[0].id)));
}

}  // namespace
