// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "service/Gbk.h"
#include "service/PageText.h"
#include "support/Printers.h"
#include "util/GbkDecode.h"

using namespace korvelin;

TEST(Gbk, DecodesWithWindowsCodePage936Semantics) {
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain ascii", QStringLiteral("plain ascii")},
        {"\xC4\xAC\xC8\xCF\xCF\xE0\xB2\xE1", QStringLiteral("默认相册")},
        {"\x80", QStringLiteral("€")},  // 0x80 is the euro sign
        {"a\x81\x20"
         "b",
         QStringLiteral("a\uFFFD b")},       // bad trail byte
        {"\xC4", QStringLiteral("\uFFFD")},  // lead byte at the end
        {"x\xC4\xAC\x81", QStringLiteral("x默\uFFFD")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeGbk(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(Gbk, RoundTripsAndPercentEncodesTheAlbumName) {
    const QString text = QStringLiteral("春天的故事 Q&A");
    EXPECT_EQ(decodeGbk(encodeGbk(text)), text);
    EXPECT_EQ(percentEncodeGbk(QStringLiteral("默认相册")), QByteArray("%C4%AC%C8%CF%CF%E0%B2%E1"));
}

TEST(Gbk, SurvivesArbitraryBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(int(random() % 64), Qt::Uninitialized);
        for (char& b : bytes) b = char(random());
        const QString text = decodeGbk(bytes);
        EXPECT_LE(text.size(), bytes.size());
    }
}

// The table must read every input as the converter it is made from: pairs with each trail byte,
// leads cut off at the end or before another lead, and random runs of the bytes that matter.
TEST(Gbk, TableReadsAsTheConverter) {
    QList<QByteArray> inputs;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        inputs.append(QByteArray(1, char(lead)));
        inputs.append(QByteArray("a") + char(lead));
        for (int trail = 0; trail <= 0xFF; ++trail)
            inputs.append(QByteArray(1, char(lead)) + char(trail) + char(trail) + "\xC4\xAC");
    }
    const char interesting[] = {'\0',   'A',    '0',    '\x7F', '\x80', '\x81', '\xA1', '\xA4',
                                '\xC4', '\xAC', '\xFE', '\xFF', '\x40', '\x3F', '\x20'};
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(int(random() % 12), Qt::Uninitialized);
        for (char& b : bytes)
            b = random() % 2 ? interesting[random() % sizeof interesting] : char(random());
        inputs.append(bytes);
    }
    for (const QByteArray& bytes : inputs)
        ASSERT_EQ(gbkToText(bytes), gbkToTextByConverter(bytes)) << bytes.toHex().toStdString();
}

TEST(DecodePage, Utf8OnlyWhenDeclaredAndValidGbkOtherwise) {
    const QString text = QStringLiteral("<title>春天_x</title>");
    const QByteArray utf8 = text.toUtf8();
    const QByteArray gbk = encodeGbk(text);
    struct Case {
        const char* contentType;
        QByteArray bytes;
        bool readAsUtf8;
    } cases[] = {
        {"text/html; charset=utf-8", utf8, true},
        {"text/html;charset=UTF-8", utf8, true},
        {"text/html; Charset=\"utf8\"", utf8, true},
        {"text/html; format=x; charset=utf-8", utf8, true},
        {"text/html", utf8, false},
        {"", utf8, false},
        {"text/html; charset=gbk", utf8, false},
        {"text/html; charset=utf-16", utf8, false},
        {"text/html; x-charset=utf-8", utf8, false},
        {"text/html; charset=utf-8", gbk, false},                // declares UTF-8, is not
        {"text/html; charset=utf-8", utf8 + "\xE6\x98", false},  // ends inside a sequence
    };
    for (const auto& c : cases) {
        const QString expected = c.readAsUtf8 ? QString::fromUtf8(c.bytes) : decodeGbk(c.bytes);
        EXPECT_EQ(decodePage(c.bytes, c.contentType), expected)
            << c.contentType << " " << c.bytes.toHex().toStdString();
    }
    EXPECT_EQ(decodePage(gbk, "text/html; charset=utf-8"), text);
}
