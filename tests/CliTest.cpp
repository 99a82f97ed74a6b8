#include "config/IniFile.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

using korvelin::test::CliResult;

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
    CliResult cli(const QStringList& args) { return test::runCli(args); }
    QStringList common() const {
        return {QStringLiteral("--dir"),        dir(),
                QStringLiteral("--blog-host"),  service.baseUrl(),
                QStringLiteral("--photo-host"), service.baseUrl(),
                QStringLiteral("--timeout"),    QStringLiteral("2")};
    }
};

TEST_F(CliTest, UsageErrorsExitWithTwoAndCreateNothing) {
    const CliResult help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--dir", "--blog-host", "--photo-host", "--jobs", "--timeout", "--version"})
        EXPECT_TRUE(help.lines.join(u'\n').contains(QLatin1String(option))) << option;

    const QList<QStringList> bad = {
        {},
        {QStringLiteral("backup")},
        {QStringLiteral("restore"), QStringLiteral("alice")},
        {QStringLiteral("backup"), QStringLiteral("alice"), QStringLiteral("--jobs"),
         QStringLiteral("0")},
        {QStringLiteral("backup"), QStringLiteral("alice"), QStringLiteral("--jobs"),
         QStringLiteral("65")},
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

    const CliResult first =
        cli({QStringLiteral("backup"), QStringLiteral(" alice "), QStringLiteral("--dir"), dir()});
    EXPECT_EQ(first.exitCode, 0) << first.lines.join(u'\n').toStdString();
    ASSERT_EQ(first.lines.size(), 3);
    EXPECT_TRUE(first.lines.contains(QStringLiteral("1 第二篇")));
    EXPECT_TRUE(first.lines.contains(QStringLiteral("2 第一篇")));
    EXPECT_EQ(
        first.lines[2],
        QStringLiteral(">备份完成：保存 2 篇，失败 0 篇。索引页：%1/alice/alice.html").arg(dir()));

    service.addNewArticles(QStringLiteral("alice"),
                           {{QStringLiteral("c"), QStringLiteral("第三篇"), QString()}});
    service.setFault(SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("c")),
                     {Fault::Kind::Status, 502});
    const CliResult failed =
        cli(QStringList{QStringLiteral("backup"), QStringLiteral("alice")} + common());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(
        failed.lines.first(),
        QStringLiteral("1 下载失败 %1/alice/blog/item/c.html (HTTP 502)").arg(service.baseUrl()));
    EXPECT_TRUE(
        failed.lines.contains(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。")));
}

TEST_F(CliTest, AlbumExitStatusFollowsThePictures) {
    service.generate(QStringLiteral("alice"), 0, 3);
    const CliResult ok =
        cli(QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common());
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.lines.size(), 4);
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/alice/pic")).size(), 3);

    const QString link = service.user(QStringLiteral("alice")).albumLinks[1];
    ASSERT_TRUE(QFile::remove(dir() + QStringLiteral("/alice/pic") + link.right(29)));
    service.setFault(QStringLiteral("/alice/pic/item%1").arg(link.right(29)).toStdString(),
                     {Fault::Kind::Reset});
    const CliResult broken =
        cli(QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common());
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.lines.filter(QStringLiteral("2 下载失败 ")).size() == 1)
        << broken.lines.join(u'\n').toStdString();
}

TEST_F(CliTest, AlbumKeepsPicturesThereUnlessRefreshIsGiven) {
    service.generate(QStringLiteral("alice"), 0, 3);
    const QStringList album =
        QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common();
    ASSERT_EQ(cli(album).exitCode, 0);
    const QString link = service.user(QStringLiteral("alice")).albumLinks[0];
    const QString picture = dir() + QStringLiteral("/alice/pic") + link.right(29);
    const QByteArray served =
        service.file(QStringLiteral("/alice/pic/item%1").arg(link.right(29)).toStdString());
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an older copy");
    file.close();

    service.clearRequests();
    const CliResult kept = cli(album);
    EXPECT_EQ(kept.exitCode, 0);
    EXPECT_EQ(service.requestCount(), 2u);  // album pages 0 and 1 (empty)
    EXPECT_EQ(readAll(picture), QByteArray("an older copy"));
    EXPECT_TRUE(kept.lines.last().contains(QStringLiteral("已存在 3 张")));

    service.clearRequests();
    const CliResult refreshed = cli(album + QStringList{QStringLiteral("--refresh")});
    EXPECT_EQ(refreshed.exitCode, 0);
    EXPECT_EQ(service.requestCount(), 2u + 3u);
    EXPECT_EQ(readAll(picture), served);
    EXPECT_EQ(
        refreshed.lines.last(),
        QStringLiteral(">相册下载完成：保存 3 张，失败 0 张。文件夹：%1/alice/pic/").arg(dir()));

    const CliResult misused = cli(QStringList{QStringLiteral("backup"), QStringLiteral("alice"),
                                              QStringLiteral("--refresh")} +
                                  common());
    EXPECT_EQ(misused.exitCode, 2);
}

}  // namespace
