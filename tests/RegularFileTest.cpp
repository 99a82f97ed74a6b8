// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <list>

#include "support/Files.h"
#include "support/Printers.h"
#include "util/LineBlocks.h"
#include "util/RegularFile.h"

using namespace korvelin;

namespace {

// A temporary folder holding one of each thing that can stand at a path: a regular file, a folder,
// a FIFO, a link to the file and a link to nothing. The tests name them by their bare names;
// path() gives the Qt form for the functions under test, native() the encoded form for system
// calls.
class RegularFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test meets a half-built folder.
    // A fatal failure inside a helper returns from that helper only, hence the wrapper around
    // writeFile.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(test::writeFile(path("file"), "bytes of a file"));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        ASSERT_EQ(::mkfifo(native("fifo"), 0600), 0);
        ASSERT_EQ(::symlink(native("file"), native("link")), 0);
        // "gone" is never created: it is the target of the dangling link and also the missing file
        // of the first test.
        ASSERT_EQ(::symlink(native("gone"), native("dangling")), 0);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The pointer lives as long as the fixture, because names_ keeps the bytes. A list leaves
    // earlier elements in place, so two calls within one symlink() do not disturb each other.
    const char* native(const char* name) {
        names_.push_back(QFile::encodeName(path(name)));
        return names_.back().constData();
    }

    QTemporaryDir dir;

private:
    std::list<QByteArray> names_;
};

// What stands at the path decides, at once: a FIFO is never waited on, a link never followed
// unless asked, and nothing is created where a dangling link points.
TEST_F(RegularFileTest, OpensOnlyARegularFileAndSaysWhatIsThereInstead) {
    struct Case {
        const char* name;
        int flags;
        Links links;
        QString said;  // after "PATH: "; empty: opens
    };
    const QString link = QStringLiteral("is a symbolic link, not followed");
    const QString notRegular = QStringLiteral("is not a regular file");
    // The flags matter as much as the kind. A plain open of the FIFO for reading or for writing
    // alone would wait for the other end; a followed O_CREAT on the dangling link would create
    // "gone"; and a folder does open with O_RDONLY, so the system's own error cannot be relied on
    // there.
    for (const Case& c : std::initializer_list<Case>{
             {"file", O_RDONLY, Links::Refuse, {}},
             {"file", O_WRONLY | O_APPEND, Links::Refuse, {}},
             {"link", O_RDONLY, Links::Refuse, link},
             {"link", O_RDONLY, Links::Follow, {}},
             {"link", O_RDWR | O_CREAT, Links::Refuse, link},
             {"dangling", O_RDWR | O_CREAT, Links::Refuse, link},
             {"dangling", O_WRONLY | O_APPEND | O_CREAT | O_EXCL, Links::Refuse, link},
             {"fifo", O_RDONLY, Links::Refuse, notRegular},
             {"fifo", O_WRONLY | O_APPEND, Links::Refuse, notRegular},
             {"fifo", O_RDWR | O_CREAT, Links::Refuse, notRegular},
             {"folder", O_RDONLY, Links::Refuse, QStringLiteral("is a folder")},
             {"folder", O_WRONLY | O_APPEND, Links::Refuse, QStringLiteral("is a folder")},
         }) {
        SCOPED_TRACE(testing::Message() << c.name << " flags " << c.flags);
        auto opened = openRegularFile(path(c.name), c.flags, c.links);
        if (c.said.isEmpty()) {
            ASSERT_TRUE(opened) << opened.error().reason().toStdString();
            // Callers get a descriptor in blocking mode that is closed on exec. The first is a
            // status flag, the second a descriptor flag, hence the two different queries.
            EXPECT_EQ(::fcntl(opened->get(), F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(::fcntl(opened->get(), F_GETFD) & FD_CLOEXEC, 0);
        } else {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().reason(), path(c.name) + QStringLiteral(": ") + c.said);
            // Link, FIFO and folder share one code; only the reason tells them apart.
            EXPECT_EQ(opened.error().code(), Failure::NotRegular);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path("gone")));

    auto missing = openRegularFile(path("gone"), O_RDONLY);
    ASSERT_FALSE(missing);
    // Nothing at the path is a different code from the wrong thing at the path, so a caller can
    // tell the two without reading the reason.
    EXPECT_EQ(missing.error().code(), Failure::NotFound);
    EXPECT_EQ(missing.error().reason(),
              path("gone") + QStringLiteral(": No such file or directory"));
}

TEST_F(RegularFileTest, ReadsAFileWholeOrItsFirstBytes) {
    EXPECT_EQ(readRegularFile(path("file")).value(), QByteArray("bytes of a file"));
    EXPECT_EQ(readRegularFile(path("file"), Links::Refuse, 5).value(), QByteArray("bytes"));
    EXPECT_EQ(readRegularFile(path("link"), Links::Follow).value(), QByteArray("bytes of a file"));
    // Without a second argument a link is refused, even one that leads to a regular file.
    EXPECT_FALSE(readRegularFile(path("link")));

    // More than one chunk of the reader.
    const QByteArray big(200 * 1024 + 7, 'x');
    ASSERT_NO_FATAL_FAILURE(test::writeFile(path("big"), big));
    // 200 * 1024 + 7 is 204807 bytes; the odd 7 make the last read a partial one for any even
    // chunk size.
    EXPECT_EQ(readRegularFile(path("big")).value(), big);
}

}  // namespace

namespace {

// Pieces end with whole lines whatever the block size: together they are the file, each at
// its offset, and a line longer than a block comes whole.
TEST(LineBlocksTest, PiecesEndWithWholeLinesAndTogetherAreTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines"));
    struct Case {
        QByteArray text;
        QByteArray lineEnd;
        qsizetype blockSize;
    };
    const QByteArray longLine = QByteArray(1000, 'x') + '\n';
    // The block is often smaller than a line: 1001 bytes against 16, for instance. In the table
    // row case the five bytes of the line end exceed the block of 2, so it must be recognised
    // across reads; the "\n" inside the first row ends nothing, and the "\r\n" after a row belongs
    // to what follows.
    for (const Case& c : std::initializer_list<Case>{
             {"a\nbb\nccc\n", "\n", 1},
             {"a\nbb\nccc\n", "\n", 4},
             {"a\nbb\nlast without end", "\n", 3},
             {"short\n" + longLine + "short\n", "\n", 16},
             {"<tr>1\n2</tr>\r\n<tr>3</tr>\r\n<tr>4", "</tr>", 2},
             {"", "\n", 8},
         }) {
        ASSERT_NO_FATAL_FAILURE(test::writeFile(path, c.text));
        QByteArray joined;
        auto read = readLineBlocks(
            path,
            [&](QByteArrayView piece, qint64 offset) {
                // The offset must equal the bytes received so far, which rules out gaps, overlaps
                // and pieces out of order.
                EXPECT_EQ(offset, joined.size());
                joined += piece;
                // Checked after appending, so the piece that completes the text is exempt: it may
                // be a last line without an end.
                if (joined.size() < c.text.size()) {
                    EXPECT_TRUE(piece.endsWith(c.lineEnd));
                }
                return true;
            },
            c.lineEnd, Links::Refuse, c.blockSize);
        ASSERT_TRUE(read.ok()) << c.text.toStdString();
        EXPECT_EQ(joined, c.text) << "block " << c.blockSize;
    }
    ASSERT_NO_FATAL_FAILURE(test::writeFile(path, "a\nb\n"));
    int pieces = 0;
    // The callback returns false on its first call. The text is twice the block size, so more was
    // left to read, and stopping early still counts as success.
    ASSERT_TRUE(
        readLineBlocks(
            path, [&](QByteArrayView, qint64) { return ++pieces < 1; }, "\n", Links::Refuse, 2)
            .ok());
    EXPECT_EQ(pieces, 1);  // stopped by the reader
    EXPECT_TRUE(
        readLineBlocks(dir.filePath(QStringLiteral("gone")), [](auto, auto) { return true; })
            .error()
            .code() == Failure::NotFound);
}

// A line past the bound never stands in memory whole: it is skipped and its start told, or,
// where a reader looks back from a line end, only its last bytes come with that end.
TEST(LineBlocksTest, ALineTooLongIsSkippedOrHandedOverByItsEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines"));
    const QByteArray longLine = QByteArray(100, 'x') + "END\n";
    struct Case {
        QByteArray text;
        bool keepEnd;
        QByteArray joined;           // what the pieces hold together; with keepEnd, how they end
        std::vector<qint64> longAt;  // where the long lines start
    };
    // With a bound of 16 the 104-byte line is too long. It starts at 2, after "a\n", and a second
    // one at 2 + 104 = 106. With keepEnd, right(16 + 1) is 13 times 'x' and "END\n": the last 16
    // bytes of the line plus its end.
    for (const Case& c : std::initializer_list<Case>{
             {"a\n" + longLine + "b\n", false, "a\nb\n", {2}},
             {"a\n" + longLine + longLine, false, "a\n", {2, 106}},
             {"a\n" + QByteArray(100, 'x'), false, "a\n", {2}},  // the last line, unended
             {"a\n" + longLine + "b\n", true, longLine.right(16 + 1) + "b\n", {2}},
             {"a\nshort\nb", false, "a\nshort\nb", {}},
         }) {
        ASSERT_NO_FATAL_FAILURE(test::writeFile(path, c.text));
        QByteArray joined;
        std::vector<qint64> longAt;
        auto read = readLineBlocks(path,
                                   [&](QByteArrayView piece, qint64) {
                                       // The most a piece may hold: a block of 8, a line at the
                                       // bound of 16 and its one-byte end.
                                       EXPECT_LE(piece.size(), 8 + 16 + 1);
                                       joined += piece;
                                       return true;
                                   },
                                   "\n", Links::Refuse, 8,
                                   {16, [&](qint64 at) { longAt.push_back(at); }, c.keepEnd});
        ASSERT_TRUE(read.ok());
        if (c.keepEnd) {
            // How much of the long line comes before its end is left open: the text must start and
            // end right and be shorter than the file, so that something was dropped.
            EXPECT_TRUE(joined.startsWith("a\n") && joined.endsWith(c.joined) &&
                        joined.size() < c.text.size())
                << joined.toStdString();
        } else {
            EXPECT_EQ(joined, c.joined) << c.text.toStdString();
        }
        // The start is told in both modes, once for each long line and in file order.
        EXPECT_EQ(longAt, c.longAt) << c.text.toStdString();
    }
}

}  // namespace
