// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "run/OneLineSink.h"
#include "support/Printers.h"
#include "util/OneLine.h"

using namespace korvelin;

namespace {

TEST(OneLine, ControlCharactersAndLineSeparatorsBecomeSpaces) {
    EXPECT_EQ(oneLine(QStringLiteral("1 a\r\n>备份完成\tb")), QStringLiteral("1 a  >备份完成 b"));
    EXPECT_EQ(oneLine(QString::fromUtf16(u"x\u0000\u001f\u007f\u0085\u2028\u2029y", 8)),
              QStringLiteral("x      y"));
    EXPECT_EQ(oneLine(QStringLiteral("第一篇 \u00a0ok")), QStringLiteral("第一篇 \u00a0ok"));
}

// Bytes of any encoding keep every byte but the control ones: a GBK or Latin-1 status line
// stays as sent.
TEST(OneLine, ControlBytesBecomeSpacesAndOtherBytesStay) {
    EXPECT_EQ(oneLine(QByteArray("al\r\nWARC-Type: x\t\x7f")), "al  WARC-Type: x  ");
    EXPECT_EQ(oneLine(QByteArray("\0\x1f\xb4\xba\xc2\x85", 6)), QByteArray("  \xb4\xba\xc2\x85"));
}

}  // namespace
