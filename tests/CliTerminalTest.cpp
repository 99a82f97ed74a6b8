// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-cli on a pseudo-terminal (script(1) from util-linux), as a person at a terminal sees it.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;

namespace {

// Enough of a VT100-class screen to follow what the CLI sends: printable text, "\r", "\n", and
// erase to the end of the line ("\x1b[K"); other escape sequences are skipped. Remembers what
// each erase took off the screen.
struct Screen {
    QStringList rows{QString()};
    qsizetype col = 0;
    QStringList erased;

    void feed(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r') {
                col = 0;
            } else if (c == u'\n') {
                rows.append(QString());
                col = 0;
            } else if (c == u'\x1b' && i + 1 < text.size() && text[i + 1] == u'[') {
                qsizetype end = i + 2;
                while (end < text.size() && !text[end].isLetter()) ++end;
                if (end < text.size() && text[end] == u'K' && end == i + 2) {
                    if (!rows.last().mid(col).isEmpty()) erased.append(rows.last().mid(col));
                    rows.last().truncate(col);
                }
                i = end;
            } else {
                QString& row = rows.last();
                if (row.size() < col) row.resize(col, u' ');
                row.replace(col, 1, c);
                ++col;
            }
        }
    }
};

class CliTerminalTest : public test::ServiceTest {
protected:
    CliTerminalTest() : ServiceTest(options()) {}
    static sample::SampleService::Options options() {
        sample::SampleService::Options o;
        o.pageSize = 5;  // a walk over several list pages, so the status line shows it going on
        return o;
    }

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            GTEST_SKIP() << "script(1) from util-linux (bsdutils) is not installed";
        ServiceTest::SetUp();
        service.generate(QStringLiteral("alice"), 40, 0);
        service.setLatencyMs(10);
    }

    static QString quoted(const QString& word) {
        return u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    }

    // Everything the terminal receives from one run, both streams as they interleave.
    QString onTerminal(const QString& term, const QStringList& extra) {
        QStringList command{QStringLiteral(KORVELIN_CLI),
                            QStringLiteral("backup"),
                            QStringLiteral("alice"),
                            QStringLiteral("--dir"),
                            dir(),
                            QStringLiteral("--blog-host"),
                            service.baseUrl(),
                            QStringLiteral("--jobs"),
                            QStringLiteral("2")};
        command += extra;
        for (QString& word : command) word = quoted(word);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TERM"), term);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // the English status line
        env.remove(QStringLiteral("LANGUAGE"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("script"),
                {QStringLiteral("-qfec"), command.join(u' '), QStringLiteral("/dev/null")});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60'000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

const QRegularExpression kStatus(QStringLiteral("^(\\d+)/(\\d+)(\\+?) articles, \\d+ failed"));

TEST_F(CliTerminalTest, StatusLineStaysBelowTheLinesAndIsGoneAtTheEnd) {
    const QString bytes = onTerminal(QStringLiteral("xterm"), {});
    Screen screen;
    screen.feed(bytes);

    // Mid-run the status line was on screen: some erased line was a status with work left.
    bool midRun = false;
    for (const QString& line : screen.erased) {
        const auto m = kStatus.match(line);
        midRun = midRun || (m.hasMatch() && (!m.captured(3).isEmpty() ||
                                             m.captured(1).toInt() < m.captured(2).toInt()));
    }
    EXPECT_TRUE(midRun) << bytes.toStdString();

    // At the end every line is there, no status line is left anywhere, and the last bytes clear
    // the line the status stood on.
    int saved = 0;
    for (const QString& row : screen.rows) {
        EXPECT_FALSE(kStatus.match(row).hasMatch()) << row.toStdString();
        if (QRegularExpression(QStringLiteral("^\\d+ ")).match(row).hasMatch()) ++saved;
    }
    EXPECT_EQ(saved, 40);
    EXPECT_TRUE(screen.rows.filter(QStringLiteral(">备份完成：保存 40 篇")).size() == 1);
    EXPECT_TRUE(screen.rows.last().isEmpty());
    EXPECT_TRUE(bytes.endsWith(QStringLiteral("\r\x1b[K"))) << bytes.right(40).toStdString();
}

TEST_F(CliTerminalTest, NoStatusLineAndNoEscapeCodesForADumbTerminalOrQuiet) {
    const QString dumb = onTerminal(QStringLiteral("dumb"), {});
    EXPECT_FALSE(dumb.contains(u'\x1b'));
    EXPECT_EQ(dumb.count(QStringLiteral("\n")), 41);  // 40 articles and the summary

    QFile::remove(dir() + QStringLiteral("/config.ini"));
    QDir(dir() + QStringLiteral("/alice")).removeRecursively();
    const QString quiet = onTerminal(QStringLiteral("xterm"), {QStringLiteral("--quiet")});
    EXPECT_FALSE(quiet.contains(u'\x1b'));
    EXPECT_EQ(quiet.trimmed(),
              QStringLiteral(
                  ">备份完成：保存 40 篇，失败 0 篇。索引页：%1/alice/alice.html，目录页：%1/alice/"
                  "contents page.html")
                  .arg(dir()));
}

}  // namespace
