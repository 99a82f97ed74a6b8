// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QUrl>
#include <thread>

#include "http/HttpClient.h"
#include "http/HttpHead.h"
#include "service/PageAccess.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"
#include "support/WarcRead.h"
#include "util/AtomicFile.h"
#include "util/LineSorter.h"
#include "warc/Cdxj.h"
#include "warc/WarcRecord.h"
#include "warc/WarcWriter.h"

using namespace korvelin;
using korvelin::sample::Fault;
using namespace korvelin::test::warcread;

namespace {

// Fixed input and output pairs for the small text helpers that the record headers and index lines
// are built from. No file is written, so a failure here points at the formatting and not at the
// writer.
TEST(WarcPieces, Base32DatesAndAddressKeys) {
    // Six bytes are 48 bits, which need ten characters of five bits each; padding then fills the
    // last group of eight, giving 16 characters.
    EXPECT_EQ(warc::base32("foobar"), "MZXW6YTBOI======");
    // A SHA-1 digest is 160 bits, exactly 32 characters of five bits, so digests carry no padding.
    EXPECT_EQ(warc::base32(QCryptographicHash::hash("", QCryptographicHash::Sha1)),
              "3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ");
    // Times are microseconds since the epoch, and the fraction keeps its leading zeros: 42 becomes
    // .000042.
    EXPECT_EQ(warc::dateField(1714564800'000042), "2024-05-01T12:00:00.000042Z");
    // The 14-digit form drops the fraction and does not round: .999999 stays in second 00.
    EXPECT_EQ(warc::timestamp14(1714564800'999999), "20240501120000");
    // A time before the epoch has to round down to the earlier second. Plain integer division
    // would give second 0 with a fraction of -1; the right split is second -1 and fraction 999999.
    EXPECT_EQ(warc::dateField(-1), "1969-12-31T23:59:59.999999Z");

    const std::pair<const char*, const char*> keys[] = {
        {"http://www.Example.com:8080/A/b.html?z=1&a=2#top", "com,example:8080)/a/b.html?a=2&z=1"},
        {"http://127.0.0.1:34567/alice/blog/x.html", "1,0,0,127:34567)/alice/blog/x.html"},
        {"https://example.com:443", "com,example)/"},
        {"http://example.com/%E6%98%A5", "com,example)/%e6%98%a5"},
    };
    for (const auto& [url, key] : keys) EXPECT_EQ(warc::surt(QString::fromLatin1(url)), key);
}

// Index fields are JSON strings as QJsonDocument writes them, plain names included.
TEST(WarcPieces, IndexNamesAreJsonStrings) {
    for (const QString& name :
         {QStringLiteral("bench-20261216T014533Z.warc.gz"), QStringLiteral("a \"b\" c"),
          QStringLiteral("back\\slash"), QStringLiteral("tab\there"), QStringLiteral("del\x7F"),
          QStringLiteral("春天.warc.gz"), QString()}) {
        // A one-element array lets Qt do the quoting. Its compact text is the string between
        // square brackets, so taking size - 2 bytes from position 1 leaves just the quoted name.
        const QByteArray array = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(warc::cdxjLineEnd(name), "\"filename\": " + array.mid(1, array.size() - 2) + '}')
            << name.toStdString();
    }
}

// The archive stores decoded bodies, so headers describing the transfer no longer fit what is
// stored. They are renamed with a prefix and not deleted, which keeps what the server said, and a
// Content-Length for the stored body is put in. Header names match in any case and keep the
// spelling they came with.
TEST(WarcPieces, AHeadIsRestatedForTheBodyAsStored) {
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\ncontent-encoding: gzip\r\n"
        "Content-Length: 120\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The old length 120 is kept under its prefixed name, and the new 400 follows directly after
    // it, ahead of the renamed Transfer-Encoding.
    EXPECT_EQ(restateForStoredBody(head, 400),
              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
              "X-Korvelin-Original-content-encoding: gzip\r\n"
              "X-Korvelin-Original-Content-Length: 120\r\nContent-Length: 400\r\n"
              "X-Korvelin-Original-Transfer-Encoding: chunked\r\n\r\n");
    // Nothing to restate but a missing length; bare line ends become CRLF.
    EXPECT_EQ(restateForStoredBody("HTTP/1.1 404 Not Found\nContent-Length: 5\n\n", 5),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\n");
    // With no length in the head, one is appended before the blank line, for an empty body as
    // well.
    EXPECT_EQ(restateForStoredBody("HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n", 0),
              "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(statusOf(head), 200);
    EXPECT_EQ(headerValue(head, "CONTENT-ENCODING"), "gzip");
}

// Gives each test its own temporary directory, a helper to open an archive there and hand-built
// hops, so the writer is driven without any network.
class WarcWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name = QStringLiteral("alice-20240501T120000Z.warc.gz")) const {
        return dir.path() + u'/' + name;
    }
    // A failed open is reported without stopping the test and yields a null pointer, so callers
    // must assert on the result before using it.
    std::unique_ptr<warc::WarcWriter> open(const QString& at) {
        auto writer =
            warc::WarcWriter::open(at, {{"hosts", "http://127.0.0.1:1"}, {"user", "alice"}});
        EXPECT_TRUE(writer) << writer.error().reason().toStdString();
        return writer ? std::move(writer).value() : nullptr;
    }
    // Builds a complete hop with a body in memory. Tests then change single fields to turn it into
    // a cut, failed or file-backed one; the request line takes only the path of the address,
    // without a query.
    static CapturedHop hop(const QString& url, QByteArray status, QByteArray body) {
        CapturedHop h;
        h.url = url;
        h.ipAddress = "127.0.0.1";
        h.sentAtMicroseconds = 1714564800'123456;
        h.requestHead = "GET " + QUrl(url).path().toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n";
        h.responseHead = "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=gbk\r\n\r\n";
        // The size has to be read before the move on the next line empties the body.
        h.bodyLength = body.size();
        h.body = std::move(body);
        return h;
    }

    QTemporaryDir dir;
};

// One archive takes each kind of outcome: a redirect with its target, a body from a file, a cut
// body, a failure after the response head and a failure before any request. The records, the notes
// and the index are then compared with what went in.
TEST_F(WarcWriterTest, RecordsRoundTripWithTheirIndex) {
    auto writer = open(path());
    ASSERT_TRUE(writer);
    // Until finish() the archive exists only under a temporary name, and it is the directory's
    // sole file at this point. Should there be none, value(0) gives an empty string instead of
    // reading out of range.
    const QString temp = test::filesIn(dir.path()).value(0);
    EXPECT_TRUE(temp.startsWith(QLatin1String(kTempPrefix))) << temp.toStdString();

    // A picture body streams from the caller's file, from an offset.
    const QByteArray picture = QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10).repeated(200'000);
    const QString pictureFile = dir.path() + QStringLiteral("/picture");
    const int fd = ::open(QFile::encodeName(pictureFile).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Four bytes that do not belong to the picture come first. A writer that ignored bodyOffset
    // would store "skip" at the front of the payload and lose the picture's last four bytes.
    ASSERT_EQ(::write(fd, "skip", 4), 4);
    ASSERT_EQ(::write(fd, picture.constData(), size_t(picture.size())), picture.size());
    CapturedHop pictureHop =
        hop(QStringLiteral("http://127.0.0.1:1/alice/pic/item/a.jpg"), "200 OK", {});
    pictureHop.responseHead = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n\r\n";
    // The writes above left the file position at the end, so the body has to be found through
    // bodyOffset and bodyLength and not through the current position. The test keeps ownership of
    // the descriptor and closes it before finish().
    pictureHop.bodyFd = fd;
    pictureHop.bodyOffset = 4;
    pictureHop.bodyLength = picture.size();

    // A cut body is still recorded as a response, with the bytes that arrived and a WARC-Truncated
    // field.
    CapturedHop cut = hop(QStringLiteral("http://127.0.0.1:1/gone"), "500 Oops", "<html>");
    cut.bodyCut = true;
    // A hop with a failure gets a metadata record in place of its response, even though a response
    // head came in. The line break in the reason checks that it cannot start a new field in that
    // record.
    CapturedHop truncated = hop(QStringLiteral("http://127.0.0.1:1/cut"), "200 OK", {});
    truncated.failure = QStringLiteral("truncated: transfer closed\r\nwith bytes left");
    // No request head is set, as when the connection never came about, so this hop yields a
    // metadata record alone.
    CapturedHop refused;
    refused.url = QStringLiteral("http://127.0.0.1:1/refused");
    refused.failure = QStringLiteral("connection failed: refused");

    const QByteArray page = "<html><title>春天</title></html>";
    // Both hops go in through one call, as a client that followed a redirect reports them, and
    // each gets its own request and response pair.
    writer->onExchange(
        {hop(QStringLiteral("http://127.0.0.1:1/moved"), "302 Found", {}),
         hop(QStringLiteral("http://127.0.0.1:1/alice/blog/a1.html"), "200 OK", page)});
    writer->onExchange({pictureHop});
    writer->onExchange({cut});
    writer->onExchange({truncated});
    writer->onExchange({refused});
    ::close(fd);
    auto files = writer->finish();
    ASSERT_TRUE(files) << files.error().reason().toStdString();
    EXPECT_EQ(files->warc, path());
    EXPECT_EQ(files->index, path(QStringLiteral("alice-20240501T120000Z.cdxj")));
    // The temporary file is gone and the two final names are in place; "picture" is the test's own
    // file.
    EXPECT_EQ(
        test::filesIn(dir.path()),
        (QStringList{"alice-20240501T120000Z.cdxj", "alice-20240501T120000Z.warc.gz", "picture"}));

    const auto records = readWarc(files->warc);
    expectSound(records);
    QStringList types;
    for (const ReadRecord& r : records) types << QString::fromLatin1(r.type());
    // One warcinfo, four request and response pairs, then a request with its note for /cut and a
    // lone note for /refused: 1 + 8 + 2 + 1 = 12 records, in the order they were handed over.
    EXPECT_EQ(types,
              (QStringList{"warcinfo", "request", "response", "request", "response", "request",
                           "response", "request", "response", "request", "metadata", "metadata"}));
    EXPECT_TRUE(records[0].block.contains("software: Korvelin/"));
    EXPECT_TRUE(records[0].block.contains("user: alice\r\n"));
    EXPECT_EQ(records[0]["WARC-Filename"], "alice-20240501T120000Z.warc.gz");

    const auto responses = ofType(records, "response");
    ASSERT_EQ(responses.size(), 4u);
    // The hop's head had no length, so the writer added one that matches the empty body.
    EXPECT_EQ(responses[0].httpHead(),
              "HTTP/1.1 302 Found\r\nContent-Type: text/html; "
              "charset=gbk\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(responses[1].payload(), page);
    EXPECT_EQ(responses[1]["WARC-Date"], "2024-05-01T12:00:00.123456Z");
    EXPECT_EQ(responses[1]["WARC-IP-Address"], "127.0.0.1");
    EXPECT_EQ(responses[2].payload(), picture);
    EXPECT_EQ(responses[3]["WARC-Truncated"], "length");
    EXPECT_EQ(responses[3].payload(), "<html>");

    const auto notes = ofType(records, "metadata");
    // CR and LF each become a space, hence the two spaces after "closed". The status line is noted
    // because a head had arrived before the transfer failed.
    EXPECT_EQ(notes[0].block,
              "fetch-failure: truncated: transfer closed  with bytes left\r\n"
              "http-status-line: HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(notes[1].block, "fetch-failure: connection failed: refused\r\n");
    // This field links a record to others of the same exchange, and here there is no request
    // record to point to.
    EXPECT_TRUE(notes[1]["WARC-Concurrent-To"].isEmpty());

    // One index line per response, sorted, each naming its member.
    const QByteArrayList lines = test::readAll(files->index).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    // The article was written second but sorts first by key. The time loses its fraction, the mime
    // loses its charset, and mid(5) strips the algorithm's label from the digest. Length and
    // offset come from the record as read back, so a wrong position in the index shows up here.
    EXPECT_EQ(lines[0],
              "1,0,0,127:1)/alice/blog/a1.html 20240501120000 {\"url\": "
              "\"http://127.0.0.1:1/alice/blog/a1.html\", \"mime\": \"text/html\", \"status\": "
              "\"200\", \"digest\": \"" +
                  responses[1]["WARC-Payload-Digest"].mid(5) + "\", \"length\": \"" +
                  QByteArray::number(responses[1].length) + "\", \"offset\": \"" +
                  QByteArray::number(responses[1].offset) +
                  "\", \"filename\": \"alice-20240501T120000Z.warc.gz\"}");
    for (const ReadRecord& r : responses) {
        // The closing quote is part of the search text, so an address that is only the beginning
        // of a longer one does not match the longer one's line.
        const QByteArray url = " {\"url\": \"" + r["WARC-Target-URI"] + "\"";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const QByteArray& line) { return line.contains(url); }),
                  1);
    }
}

// A writer destroyed without finish() must leave nothing behind, and a finished one must not
// replace a file already under its name: the archive and its index move together to the next
// number.
TEST_F(WarcWriterTest, AnUnfinishedFileIsRemovedAndATakenNameGetsANumber) {
    { auto dropped = open(path()); }
    EXPECT_TRUE(test::filesIn(dir.path()).isEmpty());

    ASSERT_TRUE(writeFileAtomically(path(), QByteArray("earlier"), IfExists::Replace));
    auto writer = open(path());
    ASSERT_TRUE(writer);
    auto files = writer->finish();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->warc, path(QStringLiteral("alice-20240501T120000Z-1.warc.gz")));
    EXPECT_EQ(files->index, path(QStringLiteral("alice-20240501T120000Z-1.cdxj")));
    EXPECT_EQ(test::readAll(path()), "earlier");
    EXPECT_EQ(readWarc(files->warc).size(), 1u);  // the warcinfo
    EXPECT_TRUE(test::readAll(files->index).isEmpty());
    // Records after the end are dropped.
    writer->onExchange({hop(QStringLiteral("http://127.0.0.1:1/late"), "200 OK", "x")});
    EXPECT_EQ(readWarc(files->warc).size(), 1u);
}

// Any entry takes a name, a dangling link too, whether there before open() or since: the archive
// goes to the next free name and the links stay as they are.
TEST_F(WarcWriterTest, ADanglingLinkTakesANameAndIsLeftAlone) {
    // Names are tried as a set, so one number is used up if the archive, the index or the package
    // name with it is taken. The three links below use up the plain name, 1 and 2, which leaves 3
    // for open().
    const QString stem = path(QStringLiteral("alice-20240501T120000Z"));
    // A fatal assertion inside a lambda returns only from the lambda; the test itself goes on
    // after a link that could not be made.
    const auto link = [](const QString& at, const char* target) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(at).constData()), 0) << at.toStdString();
    };
    link(stem + QStringLiteral(".warc.gz"), "nowhere");
    link(stem + QStringLiteral("-1.cdxj"), "nowhere-1");  // the index's name counts as well
    link(stem + QStringLiteral("-2.wacz"), "nowhere-2");  // and the package's
    auto writer = open(path());
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->path(), stem + QStringLiteral("-3.warc.gz"));
    // The name chosen by open() is taken before finish() can use it, so finish() has to search
    // again and arrives at 4. A check that follows links would call the name free, since the
    // target does not exist.
    link(stem + QStringLiteral("-3.warc.gz"), "nowhere-3");
    auto files = writer->finish();
    ASSERT_TRUE(files) << files.error().reason().toStdString();
    EXPECT_EQ(files->warc, stem + QStringLiteral("-4.warc.gz"));
    EXPECT_EQ(files->index, stem + QStringLiteral("-4.cdxj"));
    EXPECT_EQ(readWarc(files->warc).size(), 1u);
    EXPECT_EQ(QFileInfo(stem + QStringLiteral(".warc.gz")).symLinkTarget(),
              dir.path() + QStringLiteral("/nowhere"));
    EXPECT_EQ(QFileInfo(stem + QStringLiteral("-3.warc.gz")).symLinkTarget(),
              dir.path() + QStringLiteral("/nowhere-3"));
}

// The search for a free name ends: past its bound the archive is not opened, and says why.
TEST_F(WarcWriterTest, WhenEveryNumberedNameIsTakenTheArchiveIsNotOpened) {
    const QString stem = path(QStringLiteral("alice-20240501T120000Z"));
    // Together with the loop below this takes the plain name and the numbers 1 to 10,000. The loop
    // uses index names only, which is enough to use up a number.
    ASSERT_EQ(::symlink("x", QFile::encodeName(stem + QStringLiteral(".warc.gz")).constData()), 0);
    for (int n = 1; n <= 10'000; ++n) {
        const QByteArray at = QFile::encodeName(stem + u'-' + QString::number(n) + ".cdxj");
        ASSERT_EQ(::symlink("x", at.constData()), 0);
    }
    auto writer = warc::WarcWriter::open(path(), {});
    ASSERT_FALSE(writer);
    EXPECT_TRUE(writer.error().reason().contains(QStringLiteral("taken")))
        << writer.error().reason().toStdString();
    EXPECT_TRUE(test::filesIn(dir.path()).isEmpty());  // no temporary file; links are not listed
}

// One CR LF in a value would end a record's head early: no header value or warc-fields line
// holds a control character, whatever an address, a reason or a server's status line carries.
TEST_F(WarcWriterTest, NoHeaderValueHoldsAControlCharacter) {
    // The value tries to add a header of its own; the line break must turn into two spaces inside
    // the user line.
    auto opened = warc::WarcWriter::open(path(), {{"user", "al\r\nWARC-Type: x"}});
    ASSERT_TRUE(opened);
    auto writer = std::move(opened).value();
    CapturedHop refused;
    // Addresses are treated differently from free text: control characters and spaces are
    // percent-encoded, so CR LF becomes %0D%0A, and the address stays one field without losing
    // what it held.
    refused.url = QStringLiteral("http://127.0.0.1:1/x.html\r\nWARC-Type: response\r\n");
    refused.failure = QStringLiteral("bad\taddress\x01");
    CapturedHop answered = hop(QStringLiteral("http://127.0.0.1:1/a b\t.html"), "200 OK", "<p>");
    CapturedHop cut = hop(QStringLiteral("http://127.0.0.1:1/cut"), "200 OK", {});
    // The escape character in the status line becomes a space, which together with the one already
    // there makes two before "[2JOK".
    cut.responseHead = "HTTP/1.1 200 \x1b[2JOK\r\n\r\n";
    cut.failure = QStringLiteral("truncated");
    writer->onExchange({refused});
    writer->onExchange({answered});
    writer->onExchange({cut});
    auto files = writer->finish();
    ASSERT_TRUE(files) << files.error().reason().toStdString();

    const auto records = readWarc(files->warc);
    expectSound(records);
    QList<QByteArray> types;
    for (const ReadRecord& r : records) {
        types << r.type();
        for (auto field = r.fields.begin(); field != r.fields.end(); ++field)
            EXPECT_FALSE(std::any_of(field.value().begin(), field.value().end(), [](char c) {
                // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text,
                // would otherwise be negative and count as control characters.
                return uchar(c) < 0x20 || c == 0x7f;
            })) << field.key().toStdString();
    }
    EXPECT_EQ(types, (QList<QByteArray>{"warcinfo", "metadata", "request", "response", "request",
                                        "metadata"}));
    EXPECT_TRUE(records[0].block.endsWith("user: al  WARC-Type: x\r\n"));
    EXPECT_EQ(records[1]["WARC-Target-URI"],
              "http://127.0.0.1:1/x.html%0D%0AWARC-Type:%20response%0D%0A");
    EXPECT_EQ(records[1].block, "fetch-failure: bad address \r\n");
    EXPECT_EQ(records[3]["WARC-Target-URI"], "http://127.0.0.1:1/a%20b%09.html");
    EXPECT_EQ(records[5].block,
              "fetch-failure: truncated\r\nhttp-status-line: HTTP/1.1 200  [2JOK\r\n");
    // The index names the address as the record does, on one line.
    const QByteArray index = test::readAll(files->index);
    // Only the answered hop has a response record, so the index holds a single line; a raw line
    // break in an address would add to this count.
    EXPECT_EQ(index.count('\n'), 1);
    EXPECT_TRUE(index.contains("\"url\": \"http://127.0.0.1:1/a%20b%09.html\""))
        << index.toStdString();
}

// A whole answer whose body cannot be read back from its file is not what happened if written
// as a failed fetch: the transfer is left out, the later ones go in, and the archive says it is
// incomplete.
TEST_F(WarcWriterTest, ABodyThatCannotBeReadBackLeavesTheArchiveIncomplete) {
    const QByteArray picture("\xFF\xD8\xFF\xE0picture", 11);
    // Two ways for reading back to fail: a descriptor opened for writing only, and a file of 11
    // bytes whose hop declares 12. The name keeps the files of the two cases apart in the shared
    // directory.
    const struct {
        const char* name;
        int access;
        qint64 declared;  // bytes the hop says the file holds
    } cases[] = {{"write-only", O_WRONLY, picture.size()}, {"shorter", O_RDWR, picture.size() + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        auto writer = open(path(name + QStringLiteral(".warc.gz")));
        ASSERT_TRUE(writer);
        const QString file = dir.path() + u'/' + name + QStringLiteral(".part");
        const int fd = ::open(QFile::encodeName(file).constData(), c.access | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, picture.constData(), size_t(picture.size())), picture.size());
        const QString pictureUrl = QStringLiteral("http://127.0.0.1:1/alice/pic/item/a.jpg");
        CapturedHop pictureHop = hop(pictureUrl, "200 OK", {});
        pictureHop.bodyFd = fd;
        pictureHop.bodyLength = c.declared;

        // One good transfer goes in on each side of the bad one, to show that neither the earlier
        // records nor the later ones are harmed by it.
        writer->onExchange({hop(QStringLiteral("http://127.0.0.1:1/before"), "200 OK", "1")});
        writer->onExchange({pictureHop});
        writer->onExchange({hop(QStringLiteral("http://127.0.0.1:1/after"), "200 OK", "2")});
        ::close(fd);
        // The failure is known from status() as soon as the exchange has been handed over, and it
        // stays until finish() even though a later transfer succeeded.
        ASSERT_FALSE(writer->status());
        auto files = writer->finish();
        ASSERT_FALSE(files);
        EXPECT_TRUE(files.error().reason().contains(pictureUrl))
            << files.error().reason().toStdString();

        // finish() returned an error, yet the archive and the index stand under their final names
        // and can be read.
        const auto records = readWarc(path(name + QStringLiteral(".warc.gz")));
        expectSound(records);
        QStringList seen;
        for (const ReadRecord& r : records)
            if (r.type() != "warcinfo")
                seen << QString::fromLatin1(r.type() + ' ' +
                                            QUrl(r["WARC-Target-URI"]).path().toUtf8());
        // The request of the failed picture is left out along with its response, so no half of a
        // transfer remains.
        EXPECT_EQ(seen, (QStringList{"request /before", "response /before", "request /after",
                                     "response /after"}));
        EXPECT_EQ(test::readAll(path(name + QStringLiteral(".cdxj"))).count('\n'), 2);
    }
}

// An index longer than the memory it may use is sorted in runs on the disk and merged: the
// same lines in byte order, duplicates kept, no file left behind.
TEST_F(WarcWriterTest, LinesBeyondTheMemoryLimitAreSortedThroughRunsOnTheDisk) {
    // The last number is the least count of runs expected. A limit of one byte forces each of
    // three lines into a run of its own, while 1000 short lines at 256 bytes must spill at least
    // ten times.
    struct Case {
        int lines;
        qsizetype memoryLimit;
        int runs;
    } cases[] = {{0, 1024, 0}, {50, 1 << 20, 0}, {1000, 256, 10}, {3, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        LineSorter sorter(dir.path(), QStringLiteral("test"), c.memoryLimit);
        std::vector<QByteArray> expected;
        // The remainders modulo 613 come in scattered order and repeat from i = 613 on, so
        // duplicates occur only in the case of 1000 lines. The order is that of bytes, not of
        // numbers: "100" comes before "99".
        for (int i = 0; i < c.lines; ++i) {
            // Shuffled, some twice, one empty.
            const QByteArray line = i == 7 ? QByteArray() : QByteArray::number((i * 7919) % 613);
            const Outcome added = sorter.add(line);
            ASSERT_TRUE(added) << added.error().reason().toStdString();
            expected.push_back(line);
        }
        EXPECT_GE(sorter.runs(), c.runs);
        std::sort(expected.begin(), expected.end());
        std::vector<QByteArray> read;
        ASSERT_TRUE(sorter.readSorted([&](QByteArrayView line) -> Outcome {
            // The view does not own its bytes, so the line is copied before it is kept beyond the
            // callback.
            read.push_back(line.toByteArray());
            return Done{};
        }));
        EXPECT_EQ(read, expected);
        // The sorter is still alive here, so the runs must already be gone from the directory
        // without waiting for its destructor.
        EXPECT_TRUE(test::filesIn(dir.path()).isEmpty());
    }
}

TEST_F(WarcWriterTest, RecordsFromManyThreadsStayWhole) {
    auto writer = open(path());
    ASSERT_TRUE(writer);
    std::vector<std::thread> threads;
    // Each thread has its own letter, and its bodies grow from 1,000 to 25,000 bytes, so the calls
    // overlap with records of different lengths. The thread number is captured by value because
    // the loop changes it while the threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const QString url = QStringLiteral("http://127.0.0.1:1/%1/%2").arg(t).arg(i);
                writer->onExchange({hop(url, "200 OK", QByteArray(1000 * (i + 1), char('a' + t)))});
            }
        });
    // All threads must be done before finish(), because exchanges handed over after it are
    // dropped.
    for (auto& thread : threads) thread.join();
    auto files = writer->finish();
    ASSERT_TRUE(files);
    const auto records = readWarc(files->warc);
    // The warcinfo, plus a request and a response for each of 200 exchanges, makes 401 records.
    EXPECT_EQ(records.size(), 1u + 8 * 25 * 2);
    expectSound(records);
    EXPECT_EQ(test::readAll(files->index).count('\n'), 8 * 25);
}

// Transfers of an HttpClient recorded through the sample service.
class WarcTransferTest : public test::ServiceTest {
protected:
    // The writer is opened but not yet attached to the client; each test sets the listener itself,
    // so it can fetch something first that stays out of the archive.
    void SetUp() override {
        ServiceTest::SetUp();
        service.setUser(
            QStringLiteral("alice"),
            {{{QStringLiteral("a1"), QStringLiteral("春天"), QStringLiteral("<p>正文</p>")}}, {}});
        auto opened =
            warc::WarcWriter::open(dir() + QStringLiteral("/run.warc.gz"), {{"user", "alice"}});
        ASSERT_TRUE(opened);
        writer = std::move(opened).value();
    }
    std::vector<ReadRecord> finish() {
        // The client holds only a plain pointer to the writer and, being declared before it, is
        // destroyed after it. Detaching first keeps that pointer from outliving the writer.
        http.setListener(nullptr);
        auto files = writer->finish();
        EXPECT_TRUE(files) << files.error().reason().toStdString();
        if (!files) return {};
        auto records = readWarc(files->warc);
        expectSound(records);
        return records;
    }
    // Returns an empty body on failure, after reporting it, so the test runs on to its other
    // checks.
    QByteArray fetch(const std::string& path) {
        auto got = http.get(url(path));
        EXPECT_TRUE(got) << path << ": " << got.error().reason().toStdString();
        return got ? got->body : QByteArray();
    }
    const std::string article =
        sample::SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("a1"));

    HttpClient http{{2, 1, 10, 300, Settings::kServiceUserAgent}};
    std::unique_ptr<warc::WarcWriter> writer;
};

// The same page is fetched plain, gzipped and deflated, along with a page of odd bytes and a
// chunked one. In each case the stored payload must equal what the client returned, and the stored
// head must describe that payload.
TEST_F(WarcTransferTest, PayloadsAreTheBytesTheServiceSentDecoded) {
    const QByteArray plain = fetch(article);  // before recording: the page as it is
    ASSERT_FALSE(plain.isEmpty());
    http.setListener(writer.get());
    EXPECT_EQ(fetch(article), plain);
    // The length is given explicitly because the text holds a zero byte, at which a plain C string
    // would end.
    const QByteArray exact("<html>\0\xFF\r\n</html>", 16);
    service.setFault("/exact", {Fault::Kind::Body, 200, {}, exact});
    EXPECT_EQ(fetch("/exact"), exact);
    Fault gzip{Fault::Kind::Encoded};
    gzip.encoding = "gzip";
    service.setFault(article, gzip);
    EXPECT_EQ(fetch(article), plain);
    Fault deflate = gzip;
    deflate.encoding = "deflate";
    service.setFault(article, deflate);
    EXPECT_EQ(fetch(article), plain);
    service.setFault("/chunked", Fault::huge(300'000, false, "gzip"));
    const QByteArray chunked = fetch("/chunked");
    EXPECT_EQ(chunked.size(), 300'000);

    const auto records = finish();
    const auto requests = ofType(records, "request");
    const auto responses = ofType(records, "response");
    ASSERT_EQ(responses.size(), 5u);
    const QByteArray payloads[] = {plain, exact, plain, plain, chunked};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(responses[i].payload(), payloads[i]);
        const QByteArray head = responses[i].httpHead();
        // This is the length after decoding, not the one that went over the wire; the encoding
        // headers survive only under their prefixed names, checked below.
        EXPECT_EQ(headerValue(head, "Content-Length").toLongLong(), payloads[i].size());
        EXPECT_TRUE(headerValue(head, "Content-Encoding").isEmpty());
        EXPECT_TRUE(headerValue(head, "Transfer-Encoding").isEmpty());
        EXPECT_EQ(responses[i]["WARC-IP-Address"], "127.0.0.1");
    }
    EXPECT_EQ(headerValue(responses[2].httpHead(), "X-Korvelin-Original-Content-Encoding"), "gzip");
    EXPECT_EQ(headerValue(responses[3].httpHead(), "X-Korvelin-Original-Content-Encoding"),
              "deflate");
    EXPECT_EQ(headerValue(responses[4].httpHead(), "X-Korvelin-Original-Transfer-Encoding"),
              "chunked");
    // The request as sent: the line and exactly the client's headers.
    EXPECT_EQ(requests[0].block,
              "GET " + QByteArray::fromStdString(article) +
                  " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(service.port()) +
                  "\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)"
                  "\r\nAccept: text/html, */*\r\nAccept-Encoding: "
                  "identity\r\n\r\n");
}

TEST_F(WarcTransferTest, RedirectsErrorsAndFailuresAreRecordedAsTheyHappened) {
    http.setListener(writer.get());
    // A single get() follows this redirect, and the archive must show both hops as separate pairs.
    service.setFault("/moved", {Fault::Kind::Redirect, 302, QString::fromStdString(article)});
    EXPECT_FALSE(fetch("/moved").isEmpty());
    service.setFault("/missing", {Fault::Kind::Status, 404});
    // The client reports a 404 as an error, but a full answer did arrive, so it is recorded as a
    // response with its body and not as a failed fetch.
    EXPECT_FALSE(http.get(url("/missing")));
    service.setFault("/cut", {Fault::Kind::Truncated});
    EXPECT_FALSE(http.get(url("/cut")));
    EXPECT_FALSE(http.get(QStringLiteral("http://127.0.0.1:1/refused")));

    const auto records = finish();
    QStringList seen;
    for (const ReadRecord& r : records)
        if (r.type() != "warcinfo")
            seen << QString::fromLatin1(r.type() + ' ' +
                                        QUrl(r["WARC-Target-URI"]).path().toUtf8() + ' ' +
                                        QByteArray::number(statusOf(r.block)));
    // Requests and notes show 0 because their blocks do not begin with a status line. /cut has a
    // request and a note, while /refused has only the note, since nothing was ever sent.
    EXPECT_EQ(seen, (QStringList{"request /moved 0", "response /moved 302",
                                 "request " + QString::fromStdString(article) + " 0",
                                 "response " + QString::fromStdString(article) + " 200",
                                 "request /missing 0", "response /missing 404", "request /cut 0",
                                 "metadata /cut 0", "metadata /refused 0"}));
    const auto responses = ofType(records, "response");
    EXPECT_EQ(headerValue(responses[0].httpHead(), "Location").toStdString(), article);
    EXPECT_EQ(responses[2].payload(), "<html><body>error</body></html>");
    const auto notes = ofType(records, "metadata");
    EXPECT_TRUE(notes[0].block.startsWith("fetch-failure: truncated"))
        << notes[0].block.toStdString();
    EXPECT_TRUE(notes[1].block.startsWith("fetch-failure: connection failed"))
        << notes[1].block.toStdString();
}

TEST_F(WarcTransferTest, APictureIsReadBackFromTheCallersFileAndEveryTryIsKept) {
    const QByteArray picture = QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11).repeated(300'000);
    service.setFile("/alice/pic/item/big.jpg", picture);
    http.setListener(writer.get());
    const QString file = dir() + QStringLiteral("/picture");
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The first try is cut short; the retry starts the file afresh.
    Fault truncated{Fault::Kind::Truncated};
    // The fault is used up by the first request, so the retry gets the real file.
    truncated.times = 1;
    service.setFault("/alice/pic/item/big.jpg", truncated);
    // One retry allows two tries in all, and the archive must show both, although the caller sees
    // only the final success.
    settings.retries = 1;
    PageAccess pages(http, settings);
    auto got = pages.downloadTo(url("/alice/pic/item/big.jpg"), fd);
    ::close(fd);
    ASSERT_TRUE(got) << got.error().reason().toStdString();
    const auto records = finish();
    QList<QByteArray> types;
    for (const ReadRecord& r : records) types << r.type();
    // The first pair is the truncated try, a request with its failure note; the second is the
    // retry that succeeded.
    EXPECT_EQ(types, (QList<QByteArray>{"warcinfo", "request", "metadata", "request", "response"}));
    EXPECT_EQ(records[4].payload(), picture);
    // The file must hold the picture once: bytes left over from the first try would make it differ
    // from what the service sent.
    EXPECT_EQ(test::readAll(file), picture);
}

}  // namespace
