// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "ConsoleSink.h"
#include "RunStatus.h"
#include "support/Printers.h"

using namespace korvelin;
using namespace korvelin::cli;

namespace {

QString contentsOf(std::FILE* file) {
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    return QString::fromUtf8(bytes);
}

}  // namespace

// Reports come from many threads: a late one never takes the counts back, and a walk that has
// ended stays ended.
TEST(Console, StatusKeepsTheHighestCountsSeen) {
    RunStatus status(QStringLiteral("articles"));
    status.update({10, 5, 1, true, false});
    status.update({8, 3, 0, true, false});
    EXPECT_EQ(status.text(0.1), QStringLiteral("5/10+ articles, 1 failed"));
    status.update({12, 6, 1, false, false});
    status.update({11, 6, 1, true, true});
    EXPECT_EQ(status.text(2),
              QStringLiteral("6/12 articles, 1 failed, 3.0/s, ETA 0:02, waiting (server asked to "
                             "slow down)"));
    status.update({12, 12, 1, false, false});
    EXPECT_EQ(status.text(4), QStringLiteral("12/12 articles, 1 failed, 3.0/s, ETA 0:00"));
    // A run of several blogs counts them first.
    status.setBlogs(3, 20);
    EXPECT_EQ(status.text(4),
              QStringLiteral("3/20 blogs, 12/12 articles, 1 failed, 3.0/s, ETA 0:00"));
}

// Saved lines go to stdout, the rest to stderr; the status line is cleared before every line,
// drawn again after it, cut to the terminal's width, and gone when the run finishes.
TEST(Console, SplitsTheStreamsAndKeepsTheStatusLineBelowTheLines) {
    struct Case {
        bool quiet;
        const char* out;
        const char* err;
    } cases[] = {
        {false, "1 第一篇\n",
         "<CLR>0/2+ articl"
         "<CLR><CLR>0/2+ articl"
         "<CLR>2 下载失败 http://x/b.html (HTTP 502)\n<CLR>0/2+ articl"
         "<CLR>>备份未完成\n<CLR>0/2+ articl"
         "<CLR>"},
        {true, "", "2 下载失败 http://x/b.html (HTTP 502)\n>备份未完成\n"},
    };
    for (const Case& c : cases) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        {
            ConsoleSink sink(out, err, LineControls{"<CLR>", [] { return 12; }},
                             QStringLiteral("articles"), {c.quiet, false});
            sink.progress({2, 0, 0, true, false});
            sink.taskLine(LineKind::Saved, QStringLiteral("1 第一篇"));
            sink.trace(QStringLiteral("GET http://x/b.html"));  // not verbose: not shown
            sink.taskLine(LineKind::Failed,
                          QStringLiteral("2 下载失败 http://x/b.html (HTTP 502)"));
            sink.log(QStringLiteral(">备份未完成"));
            sink.finished({});
        }
        EXPECT_EQ(contentsOf(out), QString::fromUtf8(c.out)) << c.quiet;
        EXPECT_EQ(contentsOf(err), QString::fromUtf8(c.err)) << c.quiet;
        std::fclose(out);
        std::fclose(err);
    }
}

// Saved lines to a file are passed on in blocks, yet never after a notice printed later: with
// both streams in one file (`> log 2>&1`) the lines stay in the order they happened.
TEST(Console, BothStreamsInOneFileKeepTheOrderOfTheLines) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("log")));
    std::FILE* out = std::fopen(path.constData(), "a");
    std::FILE* err = std::fopen(path.constData(), "a");
    ASSERT_TRUE(out && err);
    {
        ConsoleSink sink(out, err, std::nullopt, QStringLiteral("articles"), {false, false});
        sink.taskLine(LineKind::Saved, QStringLiteral("1 第一篇"));
        sink.taskLine(LineKind::Saved, QStringLiteral("2 第二篇"));
        sink.log(QStringLiteral("服务器要求暂停"));
        sink.taskLine(LineKind::Saved, QStringLiteral("3 第三篇"));
        sink.finished({});
    }
    std::fclose(out);
    std::fclose(err);
    QFile log(QFile::decodeName(path));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              QStringLiteral("1 第一篇\n2 第二篇\n服务器要求暂停\n3 第三篇\n"));
}
