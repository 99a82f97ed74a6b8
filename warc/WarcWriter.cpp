// SPDX-License-Identifier: GPL-3.0-or-later
#include "warc/WarcWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "warc/Cdxj.h"
#include "http/HttpHead.h"
#include "warc/WaczPackage.h"
#include "warc/WarcRecord.h"
#include "util/AtomicFile.h"
#include "util/Durable.h"
#include "util/SystemError.h"
#include "util/WriteAll.h"

namespace korvelin {

namespace {

constexpr char kSuffix[] = ".warc.gz";

// One record's WARC header block, built field by field.
class RecordHeader {
public:
    explicit RecordHeader(QByteArrayView type) {
        text_ = "WARC/1.1\r\nWARC-Type: " + type.toByteArray() + "\r\n";
    }
    RecordHeader& field(QByteArrayView name, QByteArrayView value) {
        if (!value.isEmpty()) text_ += name.toByteArray() + ": " + warc::textField(value) + "\r\n";
        return *this;
    }
    QByteArray end(qint64 contentLength) {
        return text_ + "Content-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
    }

private:
    QByteArray text_;
};

constexpr QByteArrayView kRecordEnd = "\r\n\r\n";

// Pictures are compressed already: storing them costs little space and saves much time.
int levelFor(QByteArrayView contentType) {
    const QByteArray type = contentType.toByteArray().toLower();
    for (const char* compressed : {"image/jpeg", "image/png", "image/gif", "image/webp"})
        if (type.startsWith(compressed)) return Z_NO_COMPRESSION;
    return Z_BEST_SPEED;
}

// The parts as one gzip member.
QByteArray gzipped(int level, std::initializer_list<QByteArrayView> parts) {
    QByteArray member;
    warc::GzipMember gzip(level, [&](QByteArrayView bytes) {
        member += bytes;
        return true;
    });
    for (QByteArrayView part : parts) gzip.add(part);
    gzip.finish();
    return member;
}

QString indexPathOf(const QString& path) {
    return path.endsWith(QLatin1String(kSuffix)) ? path.chopped(int(strlen(kSuffix))) + ".cdxj"
                                                 : path + ".cdxj";
}

// Any directory entry takes a name, a dangling link too: the rename into place would fail on it.
bool taken(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

// The package a run may make of the archive goes by the same name.
bool isFree(const QString& path) {
    return !taken(path) && !taken(indexPathOf(path)) && !taken(waczPathOf(path));
}

// Far more names than runs of a user can start in one second.
constexpr int kMaxNumber = 10'000;

// `path`, or the first of path-1, path-2… (before ".warc.gz") that is free; nothing when none
// up to kMaxNumber is.
std::optional<QString> freePath(const QString& path) {
    if (isFree(path)) return path;
    const QString stem =
        path.endsWith(QLatin1String(kSuffix)) ? path.chopped(int(strlen(kSuffix))) : path;
    const QString suffix = path.endsWith(QLatin1String(kSuffix)) ? QString(kSuffix) : QString();
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString candidate = stem + u'-' + QString::number(n) + suffix;
        if (isFree(candidate)) return candidate;
    }
    return std::nullopt;
}

Failure noFreeName(const QString& path) {
    return Failure{QStringLiteral("%1: taken, and so are the names numbered up to %2 beside it")
                       .arg(path)
                       .arg(kMaxNumber)};
}

}  // namespace

// One record, ready to write: compressed already, or (a body in a file) its head with the body
// to stream under the lock.
struct WarcWriter::Member {
    QByteArray compressed;
    QByteArray head;  // WARC header and HTTP head, when the body streams
    warc::Body body;
    int level = Z_BEST_SPEED;
    std::optional<warc::CdxjEntry> entry;  // a response's index line, less where it lies
};

WarcWriter::WarcWriter(QString path, QString tempPath, int fd, const QString& owner)
    : path_(std::move(path)),
      tempPath_(std::move(tempPath)),
      owner_(owner),
      fd_(fd),
      index_(QFileInfo(path_).absolutePath(), owner) {}

WarcWriter::~WarcWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(QFile::encodeName(tempPath_).constData());
}

Expected<std::unique_ptr<WarcWriter>> WarcWriter::open(const QString& path, const Fields& fields,
                                                       const QString& owner) {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const std::optional<QString> chosen = freePath(wanted);
    if (!chosen) return noFreeName(wanted);
    const QString target = *chosen;
    QByteArray temp;
    const int fd = createTemp(QFileInfo(target).absolutePath(), temp, owner);
    if (fd < 0) return systemFailure(target, errno);
    std::unique_ptr<WarcWriter> writer(new WarcWriter(target, QFile::decodeName(temp), fd, owner));
    writer->wanted_ = wanted;

    QByteArray info = "software: Korvelin/" KORVELIN_VERSION "\r\nformat: WARC File Format 1.1\r\n";
    for (const auto& [name, value] : fields) info += name + ": " + warc::textField(value) + "\r\n";
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(info);
    writer->warcinfoId_ = warc::newRecordId();
    const QByteArray header = RecordHeader("warcinfo")
                                  .field("WARC-Record-ID", writer->warcinfoId_)
                                  .field("WARC-Date", warc::dateField(microsecondsNow()))
                                  .field("WARC-Filename", QFileInfo(target).fileName().toUtf8())
                                  .field("WARC-Block-Digest", warc::digestField(digest))
                                  .field("Content-Type", "application/warc-fields")
                                  .end(info.size());
    Member member;
    member.compressed = gzipped(Z_BEST_SPEED, {header, info, kRecordEnd});
    if (!writer->writeMember(member)) return *writer->failure_;
    return writer;
}

QString WarcWriter::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::optional<Failure> WarcWriter::failure() const {
    std::lock_guard lock(mutex_);
    return failure_ ? failure_ : lost_;
}

std::vector<WarcWriter::Member> WarcWriter::membersOf(const RecordedHop& hop,
                                                      std::optional<Failure>& lost) const {
    std::vector<Member> members;
    const bool sent = !hop.requestHead.isEmpty();
    const bool answered = hop.failure.isEmpty() && !hop.responseHead.isEmpty();
    if (!sent && hop.failure.isEmpty()) return members;

    const QByteArray url = warc::uriField(hop.url.toUtf8());
    const QByteArray date = warc::dateField(hop.sentAtMicroseconds);
    const QByteArray requestId = sent ? warc::newRecordId() : QByteArray();
    const QByteArray answerId = warc::newRecordId();

    if (sent) {
        QCryptographicHash block(QCryptographicHash::Sha1);
        QCryptographicHash payload(QCryptographicHash::Sha1);
        block.addData(hop.requestHead);
        const QByteArray header = RecordHeader("request")
                                      .field("WARC-Record-ID", requestId)
                                      .field("WARC-Date", date)
                                      .field("WARC-Target-URI", url)
                                      .field("WARC-IP-Address", hop.ipAddress)
                                      .field("WARC-Concurrent-To", answerId)
                                      .field("WARC-Warcinfo-ID", warcinfoId_)
                                      .field("WARC-Block-Digest", warc::digestField(block))
                                      .field("WARC-Payload-Digest", warc::digestField(payload))
                                      .field("Content-Type", "application/http;msgtype=request")
                                      .end(hop.requestHead.size());
        Member& request = members.emplace_back();
        request.compressed = gzipped(Z_BEST_SPEED, {header, hop.requestHead, kRecordEnd});
    }

    warc::Body body = hop.bodyFd >= 0 ? warc::Body(hop.bodyFd, hop.bodyOffset, hop.bodyLength)
                                      : warc::Body(hop.body);
    const QString failure = hop.failure;
    QCryptographicHash blockDigest(QCryptographicHash::Sha1);
    QCryptographicHash payloadDigest(QCryptographicHash::Sha1);
    QByteArray httpHead;
    if (answered) {
        httpHead = restateForStoredBody(hop.responseHead, body.size());
        blockDigest.addData(httpHead);
        Outcome read = body.forEachBlock([&](QByteArrayView bytes) {
            blockDigest.addData(bytes);
            payloadDigest.addData(bytes);
        });
        if (!read) {
            // The answer came whole; a note of a failure would not be what happened.
            lost = Failure{QString::fromUtf8(url) + QStringLiteral(": ") + read.error().reason()};
            return {};
        }
    }

    if (answered && failure.isEmpty()) {
        const QByteArray contentType = headerValue(httpHead, "Content-Type");
        const QByteArray payloadField = warc::digestField(payloadDigest);
        Member& response = members.emplace_back();
        response.level = levelFor(contentType);
        response.head = RecordHeader("response")
                            .field("WARC-Record-ID", answerId)
                            .field("WARC-Date", date)
                            .field("WARC-Target-URI", url)
                            .field("WARC-IP-Address", hop.ipAddress)
                            .field("WARC-Concurrent-To", requestId)
                            .field("WARC-Warcinfo-ID", warcinfoId_)
                            .field("WARC-Truncated", hop.bodyCut ? "length" : "")
                            .field("WARC-Block-Digest", warc::digestField(blockDigest))
                            .field("WARC-Payload-Digest", payloadField)
                            .field("Content-Type", "application/http;msgtype=response")
                            .end(httpHead.size() + body.size()) +
                        httpHead;
        warc::CdxjEntry entry;
        entry.url = QString::fromUtf8(url);
        entry.dateMicroseconds = hop.sentAtMicroseconds;
        entry.mime = mediaType(contentType).toByteArray();
        entry.status = statusOf(httpHead);
        entry.digest = payloadField.mid(5);
        response.entry = std::move(entry);
        if (body.inMemory()) {
            response.compressed = gzipped(response.level, {response.head, hop.body, kRecordEnd});
            response.head.clear();
        } else {
            response.body = body;
        }
        return members;
    }

    // No whole answer: a note of why stands in for it.
    QByteArray fields = "fetch-failure: " + warc::textField(failure.toUtf8()) + "\r\n";
    if (!hop.responseHead.isEmpty())
        fields += "http-status-line: " +
                  warc::textField(hop.responseHead.left(hop.responseHead.indexOf('\n')).trimmed()) +
                  "\r\n";
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(fields);
    const QByteArray header = RecordHeader("metadata")
                                  .field("WARC-Record-ID", answerId)
                                  .field("WARC-Date", date)
                                  .field("WARC-Target-URI", url)
                                  .field("WARC-Concurrent-To", requestId)
                                  .field("WARC-Warcinfo-ID", warcinfoId_)
                                  .field("WARC-Block-Digest", warc::digestField(digest))
                                  .field("Content-Type", "application/warc-fields")
                                  .end(fields.size());
    Member& note = members.emplace_back();
    note.compressed = gzipped(Z_BEST_SPEED, {header, fields, kRecordEnd});
    return members;
}

void WarcWriter::record(const RecordedExchange& hops) {
    {
        std::lock_guard lock(mutex_);
        if (finished_ || failure_) return;
    }
    // Digests and compression of bodies in memory happen here, outside the lock.
    std::vector<Member> members;
    std::optional<Failure> lost;
    for (const RecordedHop& hop : hops) {
        for (Member& member : membersOf(hop, lost)) members.push_back(std::move(member));
        if (lost) break;
    }
    std::lock_guard lock(mutex_);
    if (finished_ || failure_) return;
    if (lost) {
        // Left out whole, as the transfer cannot be written as it happened.
        if (!lost_) lost_ = std::move(lost);
        return;
    }
    // A transfer's records go in whole or not at all: no request stands without its answer.
    const qint64 start = size_;
    for (Member& member : members) {
        if (writeMember(member)) continue;
        takeBack(start);
        return;
    }
    for (const Member& member : members) {
        if (!member.entry) continue;
        if (Outcome added = index_.add(member.entry->line()); !added) {
            failure_ = added.error();
            return;
        }
    }
}

void WarcWriter::takeBack(qint64 size) {
    (void)::ftruncate(fd_, size);
    (void)::lseek(fd_, size, SEEK_SET);
    size_ = size;
}

Outcome WarcWriter::append(QByteArrayView bytes) {
    if (const int error = writeAll(fd_, bytes); error != 0) return systemFailure(tempPath_, error);
    return Done{};
}

bool WarcWriter::writeMember(Member& member) {
    const qint64 start = size_;
    qint64 written = 0;
    Outcome result = Done{};
    if (!member.compressed.isEmpty()) {
        result = append(member.compressed);
        written = member.compressed.size();
    } else {
        // A body in a file streams through: never whole in memory.
        warc::GzipMember gzip(member.level, [&](QByteArrayView bytes) {
            result = append(bytes);
            written += bytes.size();
            return result.ok();
        });
        bool ok = gzip.add(member.head);
        Outcome read = member.body.forEachBlock([&](QByteArrayView bytes) {
            if (ok) ok = gzip.add(bytes);
        });
        ok = ok && read.ok() && gzip.add(kRecordEnd) && gzip.finish();
        if (!ok && result.ok()) {
            // The body file changed under us: the transfer is left out, the archive goes on,
            // and it is incomplete.
            takeBack(start);
            if (!lost_)
                lost_ = Failure{QStringLiteral("%1: %2").arg(
                    member.entry ? member.entry->url : QStringLiteral("a response"),
                    read.ok() ? QStringLiteral("compression failed") : read.error().reason())};
            return false;
        }
    }
    if (!result.ok()) {
        // Take the partial member back, so the file ends after a whole record.
        takeBack(start);
        failure_ = result.error();
        return false;
    }
    size_ = start + written;
    if (member.entry) {
        member.entry->offset = start;
        member.entry->length = written;
        member.entry->filename = QFileInfo(path_).fileName();
    }
    return true;
}

Expected<WarcWriter::Files> WarcWriter::finish() {
    std::lock_guard lock(mutex_);
    if (finished_) return Failure{QStringLiteral("%1: finished already").arg(path_)};
    finished_ = true;
    const int fd = std::exchange(fd_, -1);
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return systemFailure(tempPath_, error);
    }
    if (::close(fd) != 0) return systemFailure(tempPath_, errno);

    const QString writtenAs = path_;
    const QByteArray from = QFile::encodeName(tempPath_);
    // Taken since open(): the next free name. Each pass finds a name free that a rename then
    // finds taken, so only names appearing meanwhile keep it going; it is bounded all the same.
    for (int tries = 0;; ++tries) {
        if (renameNoReplace(from, QFile::encodeName(path_))) break;
        if (errno != EEXIST) return systemFailure(path_, errno);
        const std::optional<QString> next = freePath(wanted_);
        if (!next || tries >= kMaxNumber) return noFreeName(path_);
        path_ = *next;
    }
    renamed_ = true;

    // Lines were written with the name chosen at open(); another one was taken if that one
    // appeared meanwhile.
    const QString index = indexPathOf(path_);
    if (Outcome written = writeIndex(index, warc::cdxjLineEnd(QFileInfo(writtenAs).fileName()),
                                     warc::cdxjLineEnd(QFileInfo(path_).fileName()));
        !written)
        return written.error();
    if (Outcome synced = syncFolder(QFileInfo(path_).absolutePath()); !synced)
        return synced.error();
    if (failure_)
        return Failure{QStringLiteral("%1 lacks records after a write failed: %2")
                           .arg(path_, failure_->reason())};
    if (lost_)
        return Failure{QStringLiteral("%1 lacks a transfer: %2").arg(path_, lost_->reason())};
    return Files{path_, index};
}

// The index, sorted, written under a temporary name of the owner's, synced and renamed over
// `index`.
Outcome WarcWriter::writeIndex(const QString& index, const QByteArray& oldName,
                               const QByteArray& newName) {
    auto written = writeFileAtomically(
        index,
        [&](int fd) -> Outcome {
            QByteArray chunk;
            auto flush = [&]() -> Outcome {
                const int error = writeAll(fd, chunk);
                chunk.clear();
                if (error != 0) return systemFailure(index, error);
                return Done{};
            };
            Outcome read = index_.readSorted([&](QByteArrayView line) -> Outcome {
                if (oldName == newName)
                    chunk += line;
                else
                    chunk += line.chopped(oldName.size()).toByteArray() + newName;
                chunk += '\n';
                return chunk.size() >= 1024 * 1024 ? flush() : Outcome(Done{});
            });
            if (!read) return read;
            if (Outcome flushed = flush(); !flushed) return flushed;
            if (::fsync(fd) != 0) return systemFailure(index, errno);
            return Done{};
        },
        IfExists::Replace, isNonEmptyFile, owner_);
    if (!written) return written.error();
    return Done{};
}

}  // namespace korvelin
