// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "run/OneLineSink.h"
#include "support/Printers.h"
#include "support/RecordingSink.h"
#include "util/OneLine.h"

using namespace korvelin;

namespace {

TEST(OneLine, ControlCharactersAndLineSeparatorsBecomeSpaces) {
    EXPECT_EQ(oneLine(QStringLiteral("1 a\r\n>备份完成\tb")), QStringLiteral("1 a  >备份完成 b"));
    EXPECT_EQ(oneLine(QString::fromUtf16(u"x\u0000\u001f\u007f\u0085\u2028\u2029y", 8)),
              QStringLiteral("x      y"));
    EXPECT_EQ(oneLine(QStringLiteral("第一篇 \u00a0ok")), QStringLiteral("第一篇 \u00a0ok"));
}

// What a user typed, as a message quotes it: every control character shown, nothing else
// changed; and a run's lines, whatever folder they name, reach the console one line each.
TEST(OneLine, QuotedInputShowsItsControlCharactersEscaped) {
    const struct {
        QString typed;
        QString shown;
    } cases[] = {
        {QStringLiteral("ok\r\nX-Injected: 1"), QStringLiteral("ok\\r\\nX-Injected: 1")},
        {QString::fromUtf16(u"a\u0000b\tc", 5), QStringLiteral("a\\x00b\\tc")},
        {QStringLiteral("\x1b[2J\x7f"), QStringLiteral("\\x1b[2J\\x7f")},
        {QString::fromUtf16(u"x\u0085\u009b\u2028\u2029y"),
         QStringLiteral("x\\u0085\\u009b\\u2028\\u2029y")},
        {QStringLiteral("第一篇 \u00a0a\\nb"), QStringLiteral("第一篇 \u00a0a\\nb")},
    };
    for (const auto& c : cases) EXPECT_EQ(escapedControls(c.typed), c.shown);

    test::RecordingSink lines;
    OneLineSink sink(lines);
    sink.log(QStringLiteral(">无法创建文件夹 /tmp/a\nb/alice: x"));
    EXPECT_EQ(lines.lines(), QStringList{QStringLiteral(">无法创建文件夹 /tmp/a\\nb/alice: x")});
}

// Bytes of any encoding keep every byte but the control ones: a GBK or Latin-1 status line
// stays as sent.
TEST(OneLine, ControlBytesBecomeSpacesAndOtherBytesStay) {
    EXPECT_EQ(oneLine(QByteArray("al\r\nWARC-Type: x\t\x7f")), "al  WARC-Type: x  ");
    EXPECT_EQ(oneLine(QByteArray("\0\x1f\xb4\xba\xc2\x85", 6)), QByteArray("  \xb4\xba\xc2\x85"));
}

}  // namespace
