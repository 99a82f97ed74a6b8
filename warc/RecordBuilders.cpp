// SPDX-License-Identifier: GPL-3.0-or-later
#include "warc/RecordBuilders.h"

#include <zlib.h>

#include "http/HttpHead.h"
#include "util/GzipMember.h"
#include "util/OneLine.h"
#include "util/Sha1.h"

namespace korvelin::warc {

namespace {

// One record's WARC header block, built field by field.
class RecordHeader {
public:
    // Calls chain from here: the type first, then field() in the order the fields shall stand,
    // then end(). The type is written as given, without oneLine(), so it must hold no line break.
    explicit RecordHeader(QByteArrayView type) {
        text_ = "WARC/1.1\r\nWARC-Type: " + type.toByteArray() + "\r\n";
    }
    // An empty value leaves the field out, so callers can pass what may be missing, such as the IP
    // address, without a test. oneLine() turns a line break within a value into spaces, so a value
    // cannot begin a field of its own.
    RecordHeader& field(QByteArrayView name, QByteArrayView value) {
        if (!value.isEmpty()) text_ += name.toByteArray() + ": " + oneLine(value) + "\r\n";
        return *this;
    }
    // The length counts the block alone, neither this header nor kRecordEnd, and must match the
    // bytes put behind the header. The second line end is the empty line that closes the header.
    QByteArray end(qint64 contentLength) {
        return text_ + "Content-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
    }

private:
    QByteArray text_;
};

// Pictures are compressed already: storing them costs little space and saves much time.
int levelFor(QByteArrayView contentType) {
    // Lower case and a prefix match let "Image/JPEG; name=a" count as "image/jpeg", whatever
    // parameters follow.
    const QByteArray type = contentType.toByteArray().toLower();
    for (const char* compressed : {"image/jpeg", "image/png", "image/gif", "image/webp"})
        if (type.startsWith(compressed)) return Z_NO_COMPRESSION;
    return Z_BEST_SPEED;
}

// Header, block and record end go into one gzip member, so that a reader can unpack the record
// from its offset without the records before it.
Record compressedRecord(const QByteArray& header, QByteArrayView block) {
    Record record;
    record.compressed = gzipMember(Z_BEST_SPEED, {header, block, kRecordEnd});
    return record;
}

}  // namespace

Record warcinfoRecord(const QByteArray& recordId, const QString& fileName, const Fields& fields) {
    // The version macro must be a string literal, as it is joined to its neighbours when compiled.
    QByteArray info = "software: Korvelin/" KORVELIN_VERSION "\r\nformat: WARC File Format 1.1\r\n";
    // Only the value is put on one line; a name is written as given and must hold no line break.
    for (const auto& [name, value] : fields) info += name + ": " + oneLine(value) + "\r\n";
    Sha1 digest;
    digest.add(info);
    // The block is finished before the header is begun, as the header states its digest and size.
    const QByteArray header = RecordHeader("warcinfo")
                                  .field("WARC-Record-ID", recordId)
                                  .field("WARC-Date", dateField(microsecondsNow()))
                                  .field("WARC-Filename", fileName.toUtf8())
                                  .field("WARC-Block-Digest", digestField(digest))
                                  .field("Content-Type", "application/warc-fields")
                                  .end(info.size());
    return compressedRecord(header, info);
}

Record requestRecord(const CapturedHop& hop, const HopIds& ids) {
    Sha1 block;
    // Nothing is ever added to this one: the block is the request head alone, so the payload
    // digest is that of no bytes.
    Sha1 payload;
    block.add(hop.requestHead);
    // The request names the answer's id, and the answer, be it a response or a failure record,
    // names the request's, so either leads to the other.
    const QByteArray header = RecordHeader("request")
                                  .field("WARC-Record-ID", ids.requestId)
                                  .field("WARC-Date", ids.date)
                                  .field("WARC-Target-URI", ids.url)
                                  .field("WARC-IP-Address", hop.ipAddress)
                                  .field("WARC-Concurrent-To", ids.answerId)
                                  .field("WARC-Warcinfo-ID", ids.warcinfoId)
                                  .field("WARC-Block-Digest", digestField(block))
                                  .field("WARC-Payload-Digest", digestField(payload))
                                  .field("Content-Type", "application/http;msgtype=request")
                                  .end(hop.requestHead.size());
    return compressedRecord(header, hop.requestHead);
}

// Reads the body through once for the digests, because the header that states them stands before
// the body. A body in memory is compressed here together with its head; for one in a file, the
// record carries the head, the level and the body for compressing later.
Expected<Record> responseRecord(const CapturedHop& hop, const HopIds& ids) {
    const Body body =
        hop.bodyFd >= 0 ? Body(hop.bodyFd, hop.bodyOffset, hop.bodyLength) : Body(hop.body);
    // From here on the restated head is used, not hop.responseHead: digest, length, media type and
    // status must fit the bytes that are stored.
    const QByteArray httpHead = restateForStoredBody(hop.responseHead, body.size());
    Sha1 blockDigest;
    Sha1 payloadDigest;
    blockDigest.add(httpHead);
    // The block is the HTTP head and the body, the payload the body alone, so each piece of the
    // body goes into both digests.
    Outcome read = body.forEachBlock([&](QByteArrayView bytes) {
        blockDigest.add(bytes);
        payloadDigest.add(bytes);
    });
    // The answer came whole; a note of a failure would not be what happened.
    if (!read) return read.error().about(QString::fromUtf8(ids.url));

    const QByteArray contentType = headerValue(httpHead, "Content-Type");
    const QByteArray payloadField = digestField(payloadDigest);
    Record response;
    response.level = levelFor(contentType);
    // The HTTP head follows the WARC header directly, so response.head holds all that precedes the
    // body. With a head of 200 bytes and a body of 1000, Content-Length is 1200. The field for a
    // cut body is left out when the body is whole, as its value is then empty.
    response.head = RecordHeader("response")
                        .field("WARC-Record-ID", ids.answerId)
                        .field("WARC-Date", ids.date)
                        .field("WARC-Target-URI", ids.url)
                        .field("WARC-IP-Address", hop.ipAddress)
                        .field("WARC-Concurrent-To", ids.requestId)
                        .field("WARC-Warcinfo-ID", ids.warcinfoId)
                        .field("WARC-Truncated", hop.bodyCut ? "length" : "")
                        .field("WARC-Block-Digest", digestField(blockDigest))
                        .field("WARC-Payload-Digest", payloadField)
                        .field("Content-Type", "application/http;msgtype=response")
                        .end(httpHead.size() + body.size()) +
                    httpHead;
    CdxjEntry entry;
    entry.url = QString::fromUtf8(ids.url);
    entry.dateMicroseconds = hop.sentAtMicroseconds;
    entry.mime = mediaType(contentType).toByteArray();
    entry.status = statusOf(httpHead);
    // Skips the five characters of "sha1:", which the index leaves out.
    entry.digest = payloadField.mid(5);
    response.entry = std::move(entry);
    if (body.inMemory()) {
        response.compressed = gzipMember(response.level, {response.head, hop.body, kRecordEnd});
        // The head is inside the compressed member now; kept here as well, it would be held twice.
        response.head.clear();
    } else {
        // The body still lies in its file, so the head stays uncompressed beside it and
        // response.compressed is not filled.
        response.body = body;
    }
    return response;
}

// Stands in the answer's place, under the answer's id, when a hop failed; it makes no index entry.
Record failureRecord(const CapturedHop& hop, const HopIds& ids) {
    QByteArray fields = "fetch-failure: " + oneLine(hop.failure.toUtf8()) + "\r\n";
    // A head that arrived before the failure adds its status line; trimmed() takes off the "\r"
    // left before the line feed.
    if (!hop.responseHead.isEmpty())
        fields += "http-status-line: " +
                  oneLine(hop.responseHead.left(hop.responseHead.indexOf('\n')).trimmed()) + "\r\n";
    Sha1 digest;
    digest.add(fields);
    const QByteArray header = RecordHeader("metadata")
                                  .field("WARC-Record-ID", ids.answerId)
                                  .field("WARC-Date", ids.date)
                                  .field("WARC-Target-URI", ids.url)
                                  .field("WARC-Concurrent-To", ids.requestId)
                                  .field("WARC-Warcinfo-ID", ids.warcinfoId)
                                  .field("WARC-Block-Digest", digestField(digest))
                                  .field("Content-Type", "application/warc-fields")
                                  .end(fields.size());
    return compressedRecord(header, fields);
}

}  // namespace korvelin::warc
