// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <thread>
#include <vector>

#include "support/Inflated.h"
#include "support/Printers.h"
#include "util/Deflater.h"
#include "util/GzipMember.h"
#include "util/Lines.h"
#include "util/Sha1.h"

using namespace korvelin;
using korvelin::test::inflated;

namespace {

// "line@start" for each line handed on, up to `stopAfter` lines.
QStringList linesOf(QByteArrayView text, LineEnds ends, int stopAfter = 100) {
    QStringList seen;
    forEachLine(
        text,
        [&](QByteArrayView line, qsizetype start) {
            // The line is recorded before the limit is checked, so a limit of 2 yields two lines
            // and then stops the walk.
            seen << QString::fromLatin1(line.toByteArray()) + u'@' + QString::number(start);
            return seen.size() < stopAfter;
        },
        ends);
    return seen;
}

// Starts are byte offsets into the whole text, and only \n ends a line: in "a\r\n\nb" the \r stays
// with the first line, the empty line starts at 3 and b at 4. A final \n opens no further line,
// and an empty text has none.
TEST(Lines, EachLineWithWhereItStarts) {
    const struct {
        const char* text;
        LineEnds ends;
        QStringList lines;
    } cases[] = {
        {"", LineEnds::Drop, {}},
        {"\n", LineEnds::Drop, {"@0"}},
        {"a\nbc\n", LineEnds::Drop, {"a@0", "bc@2"}},
        {"a\nbc", LineEnds::Drop, {"a@0", "bc@2"}},
        {"a\r\n\nb", LineEnds::Drop, {"a\r@0", "@3", "b@4"}},
        {"a\nbc\n", LineEnds::Keep, {"a\n@0", "bc\n@2"}},
        {"a\nbc", LineEnds::Keep, {"a\n@0", "bc@2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(linesOf(c.text, c.ends), c.lines);
    }
}

TEST(Lines, TheReaderStopsTheWalk) {
    EXPECT_EQ(linesOf("a\nb\nc\n", LineEnds::Drop, 2), (QStringList{"a@0", "b@2"}));
    // The result tells a walk that was stopped from one that reached the end of the text.
    EXPECT_FALSE(forEachLine("a\nb", [](QByteArrayView, qsizetype) { return false; }));
    EXPECT_TRUE(forEachLine("a\nb", [](QByteArrayView, qsizetype) { return true; }));
}

QByteArray deflated(int level, Deflater::Framing framing, const QList<QByteArray>& parts) {
    QByteArray out;
    // The sink appends to `out` by reference, so `out` is declared first and outlives the
    // deflater; it is complete only once finish() has returned.
    Deflater deflater(level, framing, [&](QByteArrayView bytes) {
        out += bytes;
        return true;
    });
    for (const QByteArray& part : parts) EXPECT_TRUE(deflater.add(part));
    EXPECT_TRUE(deflater.finish());
    return out;
}

// Streams are used again once reset: a later stream of the same kind gives the very same bytes,
// whichever kind came between.
TEST(Deflater, EitherFramingReadsBackAndAReusedStreamGivesTheSameBytes) {
    const QByteArray page = QByteArray("<p>a page of text</p>\n").repeated(500);
    for (const auto framing : {Deflater::Framing::Gzip, Deflater::Framing::Zlib}) {
        for (const int level : {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_BEST_COMPRESSION}) {
            SCOPED_TRACE(testing::Message() << "framing " << int(framing) << " level " << level);
            // Given in two pieces here and whole further down, so equal bytes also show that the
            // output does not depend on how the input was cut.
            const QByteArray first = deflated(level, framing, {page.left(100), page.mid(100)});
            EXPECT_EQ(inflated(first), page);
            // 1f 8b opens a gzip member; a zlib stream has a different header, although both read
            // back alike.
            EXPECT_EQ(first.startsWith("\x1f\x8b"), framing == Deflater::Framing::Gzip);
            (void)deflated(Z_BEST_SPEED, Deflater::Framing::Gzip, {"between"});
            EXPECT_EQ(deflated(level, framing, {page}), first);
        }
    }
}

// A member reads back as the parts joined, at every level a record uses (pictures are stored,
// text is compressed), made in one step or, past a mebibyte, streamed; and from threads at
// once: each keeps its own compressor, and one thread's members never change with what another
// compresses.
TEST(GzipMember, ReadsBackAsThePartsJoinedAtEveryLevelAndFromManyThreads) {
    const QByteArray page = QByteArray("<p>a page of text</p>\n").repeated(500);
    const QByteArray longPage = page.repeated(150);  // 1.6 MiB
    for (const QByteArray& body : {page, longPage}) {
        for (const int level : {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_BEST_COMPRESSION}) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << body.size());
            // The empty part in the middle must add nothing and must not end the member early.
            const QByteArray member = gzipMember(level, {"head\r\n", body, "", "\r\n\r\n"});
            EXPECT_TRUE(member.startsWith("\x1f\x8b"));
            EXPECT_EQ(inflated(member), "head\r\n" + body + "\r\n\r\n");
            // Level 0 only stores, so header, trailer and block framing make the member larger
            // than the body; the repeated text shrinks at the other levels.
            EXPECT_EQ(member.size() < body.size(), level != Z_NO_COMPRESSION);
        }
    }
    // Without parts the result is still a whole member, one that inflates to nothing.
    EXPECT_EQ(inflated(gzipMember(Z_BEST_SPEED, {})), QByteArray());

    const QByteArray alone = gzipMember(Z_BEST_SPEED, {page});
    // Sized before the threads start: each writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<QByteArray> made(8);
    {
        // The threads join when this inner block closes, which is what makes reading `made` below
        // it free of a race.
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < made.size(); ++i)
            threads.emplace_back([&, i] {
                // Each round compresses a different body first, so state left over from it would
                // show in the member that follows. Only the last round's member stays in made[i]
                // to be compared.
                for (int round = 0; round < 50; ++round) {
                    (void)gzipMember(Z_BEST_SPEED, {QByteArray::number(round).repeated(300)});
                    made[i] = gzipMember(Z_BEST_SPEED, {page});
                }
            });
    }
    for (const QByteArray& member : made) EXPECT_EQ(member, alone);
}

// However the bytes come, the digest is SHA-1's: Qt's portable code is the reference.
TEST(Sha1, GivesQtsDigestWhateverThePieces) {
    // 16 × 4097 = 65552 bytes, which is 16 past a multiple of SHA-1's 64-byte block, so the
    // longest input ends in a partial block.
    const QByteArray bytes = QByteArray("0123456789abcdef").repeated(4097);
    // Size 0 never enters the loop and gives the digest of no input; 64 fills one block exactly,
    // which leaves the padding to a block of its own.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(64), bytes.size()}) {
        const QByteArrayView whole = QByteArrayView(bytes).first(size);
        Sha1 inPieces;
        // 1000 is no multiple of 64, so pieces end inside blocks and the remainder has to carry
        // over; the longest input comes as 65 full pieces and one of 552 bytes.
        for (qsizetype at = 0; at < size; at += 1000)
            inPieces.add(whole.sliced(at, std::min<qsizetype>(1000, size - at)));
        EXPECT_EQ(inPieces.result(), QCryptographicHash::hash(whole, QCryptographicHash::Sha1))
            << size;
    }
}

TEST(Deflater, ASinkThatRefusesEndsTheStream) {
    Deflater deflater(Z_BEST_SPEED, Deflater::Framing::Gzip, [](QByteArrayView) { return false; });
    // The result is left unchecked because a compressor may hold so few bytes back, in which case
    // the sink is first called, and refuses, in finish().
    deflater.add("bytes");
    EXPECT_FALSE(deflater.finish());
    EXPECT_FALSE(deflater.add("more"));
}

}  // namespace
