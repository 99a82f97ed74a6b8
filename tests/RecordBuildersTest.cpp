// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryFile>

#include "support/Inflated.h"
#include "support/Printers.h"
#include "support/WarcRead.h"
#include "warc/RecordBuilders.h"

using namespace korvelin;
using namespace korvelin::warc;
using korvelin::test::inflated;

namespace {

const HopIds kIds{"http://127.0.0.1:8080/alice/blog/index/0.html", "2026-12-01T08:00:00Z",
                  "<urn:uuid:00000000-0000-4000-8000-000000000001>",
                  "<urn:uuid:00000000-0000-4000-8000-000000000002>",
                  "<urn:uuid:00000000-0000-4000-8000-000000000000>"};

const QByteArray kBody = "<html><body>hi</body></html>";

// An answer whose body libcurl decoded: the head states what the server sent.
CapturedHop answeredHop() {
    CapturedHop hop;
    hop.url = QString::fromUtf8(kIds.url);
    hop.ipAddress = "127.0.0.1";
    hop.sentAtMicroseconds = 1'796'112'000'000'000;
    hop.requestHead =
        "GET /alice/blog/index/0.html HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: */*\r\n\r\n";
    hop.responseHead =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gb2312\r\n"
        "Content-Encoding: gzip\r\nContent-Length: 31\r\n\r\n";
    hop.body = kBody;
    return hop;
}

// The digests below are SHA-1 in base32, worked out apart from the program.
TEST(RecordBuildersTest, ARequestRecordIsItsHeadUnderItsFields) {
    const Record record = requestRecord(answeredHop(), kIds);
    EXPECT_EQ(inflated(record.compressed),
              "WARC/1.1\r\n"
              "WARC-Type: request\r\n"
              "WARC-Record-ID: <urn:uuid:00000000-0000-4000-8000-000000000001>\r\n"
              "WARC-Date: 2026-12-01T08:00:00Z\r\n"
              "WARC-Target-URI: http://127.0.0.1:8080/alice/blog/index/0.html\r\n"
              "WARC-IP-Address: 127.0.0.1\r\n"
              "WARC-Concurrent-To: <urn:uuid:00000000-0000-4000-8000-000000000002>\r\n"
              "WARC-Warcinfo-ID: <urn:uuid:00000000-0000-4000-8000-000000000000>\r\n"
              "WARC-Block-Digest: sha1:RUVINGTXOOFA4NWTYOSXHRWKVAIVR76X\r\n"
              "WARC-Payload-Digest: sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ\r\n"
              "Content-Type: application/http;msgtype=request\r\n"
              "Content-Length: 76\r\n"
              "\r\n"
              "GET /alice/blog/index/0.html HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: */*\r\n\r\n"
              "\r\n\r\n");
    EXPECT_FALSE(record.entry);
}

// The head is restated for the body as kept (decoded, its own length), the digests cover that
// head and body, and the index line names the payload's digest.
const QByteArray kResponseHead =
    "WARC/1.1\r\n"
    "WARC-Type: response\r\n"
    "WARC-Record-ID: <urn:uuid:00000000-0000-4000-8000-000000000002>\r\n"
    "WARC-Date: 2026-12-01T08:00:00Z\r\n"
    "WARC-Target-URI: http://127.0.0.1:8080/alice/blog/index/0.html\r\n"
    "WARC-IP-Address: 127.0.0.1\r\n"
    "WARC-Concurrent-To: <urn:uuid:00000000-0000-4000-8000-000000000001>\r\n"
    "WARC-Warcinfo-ID: <urn:uuid:00000000-0000-4000-8000-000000000000>\r\n"
    "WARC-Block-Digest: sha1:JY4JYB63WD2XFBNTUQQMT5QDAXAA435Q\r\n"
    "WARC-Payload-Digest: sha1:QNF64SULHC3J2D777JNEW7IBJC7XFIGJ\r\n"
    "Content-Type: application/http;msgtype=response\r\n"
    "Content-Length: 192\r\n"
    "\r\n"
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=gb2312\r\n"
    "X-Korvelin-Original-Content-Encoding: gzip\r\n"
    "X-Korvelin-Original-Content-Length: 31\r\n"
    "Content-Length: 28\r\n"
    "\r\n";

void expectIndexEntry(const Record& record) {
    ASSERT_TRUE(record.entry);
    EXPECT_EQ(record.entry->url, QString::fromUtf8(kIds.url));
    EXPECT_EQ(record.entry->dateMicroseconds, 1'796'112'000'000'000);
    EXPECT_EQ(record.entry->mime, "text/html");
    EXPECT_EQ(record.entry->status, 200);
    EXPECT_EQ(record.entry->digest, "QNF64SULHC3J2D777JNEW7IBJC7XFIGJ");
}

TEST(RecordBuildersTest, AResponseInMemoryIsCompressedWhole) {
    const auto record = responseRecord(answeredHop(), kIds);
    ASSERT_TRUE(record.ok());
    EXPECT_TRUE(record->head.isEmpty());
    EXPECT_EQ(inflated(record->compressed), kResponseHead + kBody + "\r\n\r\n");
    expectIndexEntry(*record);
}

// A body streamed into a file is read for its digests and left to stream: the head and the index
// line are those of the same body in memory. A file shorter than stated is a failure naming the
// address, not a record of a body that was never kept.
TEST(RecordBuildersTest, AResponseInAFileHasTheHeadOfTheSameBodyInMemory) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write("skipped" + kBody), 7 + kBody.size());
    ASSERT_TRUE(file.flush());
    CapturedHop hop = answeredHop();
    hop.body.clear();
    hop.bodyFd = int(file.handle());
    hop.bodyOffset = 7;
    hop.bodyLength = kBody.size();
    const auto record = responseRecord(hop, kIds);
    ASSERT_TRUE(record.ok());
    EXPECT_TRUE(record->compressed.isEmpty());
    EXPECT_EQ(record->head, kResponseHead);
    EXPECT_EQ(record->body.size(), kBody.size());
    expectIndexEntry(*record);

    hop.bodyLength = kBody.size() + 1;
    const auto cut = responseRecord(hop, kIds);
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error().reason().contains(QString::fromUtf8(kIds.url)))
        << cut.error().reason().toStdString();
}

// No whole answer: a metadata record with the reason and the status line that came.
TEST(RecordBuildersTest, AFailureRecordStandsInForTheAnswer) {
    CapturedHop hop = answeredHop();
    hop.failure = QStringLiteral("Connection reset by peer");
    EXPECT_EQ(inflated(failureRecord(hop, kIds).compressed),
              "WARC/1.1\r\n"
              "WARC-Type: metadata\r\n"
              "WARC-Record-ID: <urn:uuid:00000000-0000-4000-8000-000000000002>\r\n"
              "WARC-Date: 2026-12-01T08:00:00Z\r\n"
              "WARC-Target-URI: http://127.0.0.1:8080/alice/blog/index/0.html\r\n"
              "WARC-Concurrent-To: <urn:uuid:00000000-0000-4000-8000-000000000001>\r\n"
              "WARC-Warcinfo-ID: <urn:uuid:00000000-0000-4000-8000-000000000000>\r\n"
              "WARC-Block-Digest: sha1:H4DP522ND3TD7O5QEZDTROBNF4Z7JONS\r\n"
              "Content-Type: application/warc-fields\r\n"
              "Content-Length: 76\r\n"
              "\r\n"
              "fetch-failure: Connection reset by peer\r\n"
              "http-status-line: HTTP/1.1 200 OK\r\n"
              "\r\n\r\n");
}

// The warcinfo record: the software and format, then the fields, each made one line; its date is
// the time of writing.
TEST(RecordBuildersTest, AWarcinfoRecordListsTheSoftwareThenTheFields) {
    const Record record = warcinfoRecord(
        "<urn:uuid:00000000-0000-4000-8000-000000000000>", QStringLiteral("alice-20261201.warc.gz"),
        {{"operator", "a\r\nb"}, {"description", "blog of alice"}});
    QByteArray text = inflated(record.compressed);
    static const QRegularExpression date(QStringLiteral("WARC-Date: [0-9T:.Z-]+\r\n"));
    const QByteArray info = "software: Korvelin/" KORVELIN_VERSION
                            "\r\nformat: WARC File Format 1.1\r\n"
                            "operator: a  b\r\n"
                            "description: blog of alice\r\n";
    EXPECT_EQ(QString::fromUtf8(text).replace(date, QStringLiteral("WARC-Date: D\r\n")).toUtf8(),
              "WARC/1.1\r\n"
              "WARC-Type: warcinfo\r\n"
              "WARC-Record-ID: <urn:uuid:00000000-0000-4000-8000-000000000000>\r\n"
              "WARC-Date: D\r\n"
              "WARC-Filename: alice-20261201.warc.gz\r\n"
              "WARC-Block-Digest: " +
                  test::warcread::sha1Field(info) +
                  "\r\n"
                  "Content-Type: application/warc-fields\r\n"
                  "Content-Length: " +
                  QByteArray::number(info.size()) + "\r\n\r\n" + info + "\r\n\r\n");
}

}  // namespace
