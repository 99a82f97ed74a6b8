#include <gtest/gtest.h>

#include <random>

#include "page/Gbk.h"
#include "support/Printers.h"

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
