// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C and SIGTERM end a CLI run cleanly: what was saved is listed in a whole index document
// and in the contents page, the summary says the run was interrupted, the resume point stays, the
// exit status tells the signal.
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <iostream>

#include "archive/IndexPage.h"
#include "config/IniFile.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "support/SiteFiles.h"

using namespace korvelin;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

struct SignalCase {
    const char* name;
    int signal;
    bool twice;  // a second signal right after the first ends the program at once
    int exitCode;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SignalTest : public test::BlogTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
        // A resume point no list page holds: the run walks everything and must keep it.
        ASSERT_TRUE(ini::writeValue(configPath(), u"alice", u"lastURL", u"keep"));
    }
};

TEST_P(SignalTest, EndsTheRunCleanlyAndKeepsTheResumePoint) {
    const SignalCase c = GetParam();
    service.generate(QStringLiteral("alice"), 400, 0);
    service.setLatencyMs(30);
    const QString html = dir() + QStringLiteral("/alice/html");

    QProcess cli;
    cli.start(QStringLiteral(KORVELIN_CLI),
              {QStringLiteral("backup"), QStringLiteral("alice"), QStringLiteral("--dir"), dir()});
    ASSERT_TRUE(cli.waitForStarted());
    for (int i = 0; i < 1000 && filesIn(html).size() < 10; ++i) QThread::msleep(10);
    ASSERT_GE(filesIn(html).size(), 10);
    QElapsedTimer stopping;
    stopping.start();
    ::kill(pid_t(cli.processId()), c.signal);
    if (c.twice) ::kill(pid_t(cli.processId()), c.signal);
    ASSERT_TRUE(cli.waitForFinished(10'000)) << "still running 10 s after the signal";
    std::cout << "ended " << stopping.elapsed() << " ms after the signal" << std::endl;
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), c.exitCode);

    // Only whole pages, whatever the moment; temporary files may stay after a second signal.
    const auto pages = test::articlePages(service, QStringLiteral("alice"));
    int saved = 0;
    for (const QString& name : filesIn(html)) {
        if (name.endsWith(QStringLiteral(".part")) && c.twice) continue;
        auto it = pages.find(name);
        ASSERT_NE(it, pages.end()) << name.toStdString();
        EXPECT_EQ(readAll(html + u'/' + name), it->second) << name.toStdString();
        ++saved;
    }
    EXPECT_LT(saved, 400);
    EXPECT_EQ(ini::readValue(configPath(), u"alice", u"lastURL").value(), QStringLiteral("keep"));
    if (c.twice) return;

    const QStringList lines =
        QString::fromUtf8(cli.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The contents page lists what was saved, so the backup is whole up to the stop.
    EXPECT_EQ(lines.last(), QStringLiteral(">备份已中断：保存 %1 篇，失败 0 篇。索引页：%2/alice/"
                                           "alice.html，目录页：%2/alice/contents page.html")
                                .arg(saved)
                                .arg(dir()));
    EXPECT_EQ(readAll(dir() + QStringLiteral("/alice/contents page.html")).count("<li>"), saved);
    const test::CliResult verify = test::runCli(
        {QStringLiteral("verify"), QStringLiteral("alice"), QStringLiteral("--dir"), dir()});
    EXPECT_EQ(verify.exitCode, 0) << verify.errors.toStdString();
    const QByteArray index = readAll(dir() + QStringLiteral("/alice/alice.html"));
    EXPECT_TRUE(index.startsWith("<html>\r\n"));
    EXPECT_EQ(index.count("<html>"), 1);
    EXPECT_TRUE(index.endsWith("</table>\r\n</body>\r\n</html>"));
    EXPECT_EQ(index.count("<tr>"), saved);
    for (const auto& [name, bytes] : pages)  // "&" in a link is written as a reference
        EXPECT_EQ(index.contains("<a href=\"html/" +
                                 QString(name).replace(u'&', QStringLiteral("&amp;")).toUtf8() +
                                 "\" target=_blank>"),
                  QFile::exists(html + u'/' + name))
            << name.toStdString();
}

// A repair runs like a backup: under the user's backup lock, and stopped by SIGTERM with the
// pages it wrote whole.
TEST_F(SignalTest, ARepairHoldsTheBackupLockAndStopsOnSIGTERM) {
    service.generate(QStringLiteral("alice"), 60, 0);
    ASSERT_TRUE(backup().summary.complete);
    const QString html = dir() + QStringLiteral("/alice/html");
    const auto pages = test::articlePages(service, QStringLiteral("alice"));
    for (const QString& name : filesIn(html)) ASSERT_TRUE(QFile::remove(html + u'/' + name));
    service.setLatencyMs(200);

    QProcess repair;
    repair.start(QStringLiteral(KORVELIN_CLI),
                 {QStringLiteral("verify"), QStringLiteral("alice"), QStringLiteral("--dir"), dir(),
                  QStringLiteral("--repair"), QStringLiteral("--jobs"), QStringLiteral("2")});
    ASSERT_TRUE(repair.waitForStarted());
    for (int i = 0; i < 1000 && filesIn(html).size() < 2; ++i) QThread::msleep(10);
    ASSERT_GE(filesIn(html).size(), 2) << repair.readAllStandardError().toStdString();

    QProcess backup;
    backup.start(QStringLiteral(KORVELIN_CLI), {QStringLiteral("backup"), QStringLiteral("alice"),
                                                QStringLiteral("--dir"), dir()});
    ASSERT_TRUE(backup.waitForFinished(10'000));
    EXPECT_EQ(backup.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(backup.readAllStandardError())
                    .contains(QStringLiteral("正在由另一个进程")));

    QElapsedTimer stopping;
    stopping.start();
    ::kill(pid_t(repair.processId()), SIGTERM);
    ASSERT_TRUE(repair.waitForFinished(10'000)) << "still running 10 s after the signal";
    std::cout << "repair ended " << stopping.elapsed() << " ms after SIGTERM" << std::endl;
    EXPECT_EQ(repair.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(repair.exitCode(), 143);
    const QStringList written = filesIn(html);
    EXPECT_LT(written.size(), 60);
    for (const QString& name : written) {
        auto it = pages.find(name);
        ASSERT_NE(it, pages.end()) << name.toStdString();
        EXPECT_EQ(readAll(html + u'/' + name), it->second) << name.toStdString();
    }
    EXPECT_TRUE(
        QString::fromUtf8(repair.readAllStandardError()).contains(QStringLiteral(">修复已中断")));
}

// Whether the process has blocked SIGINT and SIGTERM: its signal watch is up.
bool watchesStopSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigBlk:")) {
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            const quint64 both = (quint64(1) << (SIGINT - 1)) | (quint64(1) << (SIGTERM - 1));
            return (mask & both) == both;
        }
    return false;
}

// Reading the list of blogs waits on whoever writes it: a FIFO nobody opens, or standard input
// from a writer that stalls. Nothing is under way then, and the first stop signal ends it.
TEST_F(SignalTest, AStopWhileTheListIsReadEndsAtOnce) {
    const QString fifo = dir() + QStringLiteral("/list.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QStringList input;
        int signal;
        int exitCode;
    } cases[] = {{{QStringLiteral("-i"), fifo}, SIGTERM, 143},
                 {{QStringLiteral("-i"), QStringLiteral("-")}, SIGINT, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.join(u' ').toStdString());
        QProcess cli;
        cli.start(QStringLiteral(KORVELIN_CLI),
                  QStringList{QStringLiteral("--dir"), dir(), QStringLiteral("backup")} + c.input);
        ASSERT_TRUE(cli.waitForStarted());  // its standard input stays open, and empty
        QElapsedTimer waited;
        waited.start();
        while (!watchesStopSignals(cli.processId()) && waited.elapsed() < 30'000)
            QThread::msleep(5);
        ::kill(pid_t(cli.processId()), c.signal);
        ASSERT_TRUE(cli.waitForFinished(30'000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), c.exitCode);
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false, 130},
                                           SignalCase{"Terminate", SIGTERM, false, 143},
                                           SignalCase{"InterruptTwice", SIGINT, true, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
