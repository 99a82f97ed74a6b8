// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMap>
#include <QString>
#include <vector>

#include "support/Inflated.h"
#include "support/ServiceFixture.h"
#include "warc/WarcRecord.h"

// Reads back what WarcWriter wrote, on its own: for the tests of the writer and of the runs.
namespace korvelin::test::warcread {

// A record as read back from one gzip member of the file.
struct ReadRecord {
    qint64 offset = 0;
    qint64 length = 0;  // of the gzip member
    QMap<QByteArray, QByteArray> fields;
    QByteArray block;

    QByteArray operator[](const char* name) const { return fields.value(name); }
    QByteArray type() const { return fields.value("WARC-Type"); }
    // The HTTP head and the payload of a request or response record.
    QByteArray httpHead() const { return block.left(block.indexOf("\r\n\r\n") + 4); }
    QByteArray payload() const { return block.mid(block.indexOf("\r\n\r\n") + 4); }
};

inline QByteArray sha1Field(QByteArrayView bytes) {
    return "sha1:" + warc::base32(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
}

// Reads a .warc.gz member by member, independently of the writer: each member must inflate to
// exactly one whole record.
inline std::vector<ReadRecord> readWarc(const QString& path) {
    const QByteArray file = test::readAll(path);
    std::vector<ReadRecord> records;
    for (qint64 offset = 0; offset < file.size();) {
        const Inflation member = inflateStream(QByteArrayView(file).sliced(offset), 15 + 16);
        EXPECT_TRUE(member.ended) << "member at " << offset;
        if (!member.ended) break;
        const QByteArray& text = member.out;

        ReadRecord record;
        record.offset = offset;
        record.length = member.used;
        const qsizetype headEnd = text.indexOf("\r\n\r\n");
        const QByteArrayList lines = text.left(headEnd).split('\n');
        EXPECT_EQ(lines.value(0), "WARC/1.1\r");
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            record.fields[line.left(colon)] = line.mid(colon + 1).trimmed();
        }
        const qint64 length = record["Content-Length"].toLongLong();
        record.block = text.mid(headEnd + 4, length);
        EXPECT_EQ(record.block.size(), length);
        EXPECT_EQ(text.mid(headEnd + 4 + length), "\r\n\r\n") << "one record per member";
        records.push_back(record);
        offset += member.used;
    }
    return records;
}

// Every record's digests hold, and requests pair with their answers both ways.
inline void expectSound(const std::vector<ReadRecord>& records) {
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].type(), "warcinfo");
    QMap<QByteArray, const ReadRecord*> byId;
    for (const ReadRecord& r : records) {
        EXPECT_TRUE(r["WARC-Record-ID"].startsWith("<urn:uuid:"));
        EXPECT_FALSE(byId.contains(r["WARC-Record-ID"]));
        byId[r["WARC-Record-ID"]] = &r;
        EXPECT_EQ(r["WARC-Block-Digest"], sha1Field(r.block)) << r.type().constData();
        if (r.type() == "request" || r.type() == "response") {
            EXPECT_EQ(r["WARC-Payload-Digest"], sha1Field(r.payload()));
        }
        if (r.type() != "warcinfo") {
            EXPECT_EQ(r["WARC-Warcinfo-ID"], records[0]["WARC-Record-ID"]);
        }
    }
    for (const ReadRecord& r : records) {
        if (r.type() == "request") {
            const ReadRecord* answer = byId.value(r["WARC-Concurrent-To"]);
            ASSERT_TRUE(answer) << "a request without its answer";
            EXPECT_EQ((*answer)["WARC-Concurrent-To"], r["WARC-Record-ID"]);
            EXPECT_EQ((*answer)["WARC-Target-URI"], r["WARC-Target-URI"]);
            EXPECT_EQ((*answer)["WARC-Date"], r["WARC-Date"]);
        } else if (r.type() == "response") {
            const ReadRecord* request = byId.value(r["WARC-Concurrent-To"]);
            ASSERT_TRUE(request) << "a response without its request";
            EXPECT_EQ(request->type(), "request");
        }
    }
}

inline std::vector<ReadRecord> ofType(const std::vector<ReadRecord>& records, const char* type) {
    std::vector<ReadRecord> found;
    for (const ReadRecord& r : records)
        if (r.type() == type) found.push_back(r);
    return found;
}

}  // namespace korvelin::test::warcread
