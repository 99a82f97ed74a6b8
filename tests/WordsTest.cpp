// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "support/Printers.h"
#include "words/ArticleLines.h"
#include "words/RunLines.h"

using namespace korvelin;

namespace {

// Lines whose values need care: fractions, optional parts, and values that hold a '%'
// (an escaped address) which must come out as they are.
TEST(Words, ValuesComeOutAsGiven) {
    const struct {
        QString line;
        QString expected;
    } cases[] = {
        {words::serverKeepsRefusing(1.5, QStringLiteral("备份")),
         QStringLiteral(">服务器持续拒绝请求（1.5 秒内没有一次成功），本次备份停止。")},
        {words::runBusy(QStringLiteral("备份"), QStringLiteral("alice"), QString()),
         QStringLiteral(">备份 alice 正在由另一个进程进行，本次不运行。")},
        {words::runBusy(QStringLiteral("修复"), QStringLiteral("%1"), QStringLiteral("42")),
         QStringLiteral(">修复 %1 正在由另一个进程（进程号 42）进行，本次不运行。")},
        {words::saveFailed(3, QStringLiteral("http://h/a%2Fb%1"), QStringLiteral("50%")),
         QStringLiteral("3 保存失败 http://h/a%2Fb%1 (50%)")},
        {words::repairClosing(2, false, true),
         QStringLiteral(">修复%1：补全图片 2 篇，失败 %3 篇，目录页已重写。")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
