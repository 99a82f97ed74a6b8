#include <gtest/gtest.h>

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

TEST(Console, TellsSavedLinesFromFailuresAndNotices) {
    struct Case {
        const char* line;
        LineKind kind;
    } cases[] = {
        {"1 第一篇", LineKind::Saved},
        {"12 http://127.0.0.1:8080/alice/pic/item/a.jpg", LineKind::Saved},
        {"3 下载失败的文章", LineKind::Saved},  // a title, not a failure
        {"7 下载失败 http://x/a.html (HTTP 502)", LineKind::Failed},
        {"8 保存失败 http://x/b.html (File too large)", LineKind::Failed},
        {"2 图片下载失败 http://x/p.png (HTTP 404) 文章 http://x/b.html", LineKind::Failed},
        {"2 图片保存失败 http://x/p.png (cannot write the file: No space left on device) 文章 "
         "http://x/b.html",
         LineKind::Failed},
        {"4 重新保存 2 乙.html", LineKind::Saved},
        {">备份完成：保存 2 篇，失败 0 篇。", LineKind::Notice},
        {">列表页下载失败 http://x (timed out)", LineKind::Notice},
    };
    for (const Case& c : cases) EXPECT_EQ(kindOf(QString::fromUtf8(c.line)), c.kind) << c.line;
}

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
                             QStringLiteral("articles"), c.quiet);
            sink.progress({2, 0, 0, true, false});
            sink.log(QStringLiteral("1 第一篇"));
            sink.log(QStringLiteral("2 下载失败 http://x/b.html (HTTP 502)"));
            sink.log(QStringLiteral(">备份未完成"));
            sink.finished({});
        }
        EXPECT_EQ(contentsOf(out), QString::fromUtf8(c.out)) << c.quiet;
        EXPECT_EQ(contentsOf(err), QString::fromUtf8(c.err)) << c.quiet;
        std::fclose(out);
        std::fclose(err);
    }
}
