// SPDX-License-Identifier: GPL-3.0-or-later
#include "warc/WarcWriter.h"

#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "util/AtomicFile.h"
#include "util/Deflater.h"
#include "util/Durable.h"
#include "util/Folder.h"
#include "util/RegularFile.h"
#include "util/SliceWriter.h"
#include "util/WriteAll.h"
#include "warc/WaczPackage.h"

namespace korvelin::warc {

namespace {

constexpr char kSuffix[] = ".warc.gz";

QString indexPathOf(const QString& path) {
    return path.endsWith(QLatin1String(kSuffix)) ? path.chopped(int(strlen(kSuffix))) + ".cdxj"
                                                 : path + ".cdxj";
}

// Any directory entry takes a name, a dangling link too: the rename into place would fail on it.
bool taken(const QString& path) {
    return nameTaken(path);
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

WarcWriter::WarcWriter(QString path, QString tempPath, FileDescriptor file, const QString& owner)
    : path_(std::move(path)),
      tempPath_(std::move(tempPath)),
      owner_(owner),
      fileName_(QFileInfo(path_).fileName()),
      file_(std::move(file)),
      index_(QFileInfo(path_).absolutePath(), owner) {}

WarcWriter::~WarcWriter() {
    (void)file_.close();
    if (!renamed_) QFile::remove(tempPath_);
}

Expected<std::unique_ptr<WarcWriter>> WarcWriter::open(const QString& path, const Fields& fields,
                                                       const QString& owner) {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const std::optional<QString> chosen = freePath(wanted);
    if (!chosen) return noFreeName(wanted);
    const QString target = *chosen;
    auto made = createTemp(QFileInfo(target).absolutePath(), owner);
    if (!made) return made.error().about(target);
    std::unique_ptr<WarcWriter> writer(
        new WarcWriter(target, QFile::decodeName(made->name), std::move(made->file), owner));
    writer->wanted_ = wanted;
    writer->warcinfoId_ = newRecordId();
    Record info = warcinfoRecord(writer->warcinfoId_, QFileInfo(target).fileName(), fields);
    if (!writer->writeRecord(info)) return *writer->failure_;
    return writer;
}

QString WarcWriter::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

Outcome WarcWriter::status() const {
    std::lock_guard lock(mutex_);
    if (failure_) return *failure_;
    if (lost_) return *lost_;
    return Done{};
}

Expected<std::vector<Record>> WarcWriter::recordsOf(const CapturedHop& hop) const {
    std::vector<Record> records;
    const bool sent = !hop.requestHead.isEmpty();
    if (!sent && hop.failure.isEmpty()) return records;
    HopIds ids;
    ids.url = uriField(hop.url.toUtf8());
    ids.date = dateField(hop.sentAtMicroseconds);
    ids.requestId = sent ? newRecordId() : QByteArray();
    ids.answerId = newRecordId();
    ids.warcinfoId = warcinfoId_;
    if (sent) records.push_back(requestRecord(hop, ids));
    // No whole answer: a note of why stands in for it.
    const bool answered = hop.failure.isEmpty() && !hop.responseHead.isEmpty();
    if (!answered) {
        records.push_back(failureRecord(hop, ids));
        return records;
    }
    auto response = responseRecord(hop, ids);
    if (!response) return response.error();
    records.push_back(std::move(response).value());
    return records;
}

void WarcWriter::onExchange(const CapturedExchange& hops) {
    {
        std::lock_guard lock(mutex_);
        if (finished_ || failure_) return;
    }
    // Digests and compression of bodies in memory happen here, outside the lock.
    std::vector<Record> records;
    std::optional<Failure> lost;
    for (const CapturedHop& hop : hops) {
        auto built = recordsOf(hop);
        if (!built) {
            lost = built.error();
            break;
        }
        for (Record& record : built.value()) {
            if (record.entry) record.indexStart = record.entry->lineStart();
            records.push_back(std::move(record));
        }
    }
    // Records all in memory go in with one write.
    QByteArray together;
    if (!lost && std::all_of(records.begin(), records.end(),
                             [](const Record& record) { return !record.compressed.isEmpty(); })) {
        qsizetype size = 0;
        for (const Record& record : records) size += record.compressed.size();
        together.reserve(size);
        for (const Record& record : records) together += record.compressed;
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
    if (!together.isEmpty()) {
        if (Outcome written = append(together); !written) {
            takeBack(start);
            failure_ = written.error();
            return;
        }
        for (Record& record : records) {
            place(record, size_, record.compressed.size());
            size_ += record.compressed.size();
        }
    } else {
        for (Record& record : records) {
            if (writeRecord(record)) continue;
            takeBack(start);
            return;
        }
    }
    for (const Record& record : records) {
        if (!record.entry) continue;
        if (Outcome added = index_.add(record.indexStart + record.entry->lineRest()); !added) {
            failure_ = added.error();
            return;
        }
    }
}

void WarcWriter::takeBack(qint64 size) {
    (void)truncateTo(file_.get(), size);
    size_ = size;
}

Outcome WarcWriter::append(QByteArrayView bytes) {
    if (Outcome written = writeAll(file_.get(), bytes); !written)
        return written.error().about(tempPath_);
    return Done{};
}

bool WarcWriter::writeRecord(Record& record) {
    const qint64 start = size_;
    qint64 written = 0;
    Outcome result = Done{};
    if (!record.compressed.isEmpty()) {
        result = append(record.compressed);
        written = record.compressed.size();
    } else {
        // A body in a file streams through: never whole in memory.
        Deflater gzip(record.level, Deflater::Framing::Gzip, [&](QByteArrayView bytes) {
            result = append(bytes);
            written += bytes.size();
            return result.ok();
        });
        bool ok = gzip.add(record.head);
        Outcome read = record.body.forEachBlock([&](QByteArrayView bytes) {
            if (ok) ok = gzip.add(bytes);
        });
        ok = ok && read.ok() && gzip.add(kRecordEnd) && gzip.finish();
        if (!ok && result.ok()) {
            // The body file changed under us: the transfer is left out, the archive goes on,
            // and it is incomplete.
            takeBack(start);
            if (!lost_)
                lost_ = Failure{QStringLiteral("%1: %2").arg(
                    record.entry ? record.entry->url : QStringLiteral("a response"),
                    read.ok() ? QStringLiteral("compression failed") : read.error().reason())};
            return false;
        }
    }
    if (!result.ok()) {
        // Take the partial record back, so the file ends after a whole record.
        takeBack(start);
        failure_ = result.error();
        return false;
    }
    size_ = start + written;
    place(record, start, written);
    return true;
}

void WarcWriter::place(Record& record, qint64 offset, qint64 length) const {
    if (!record.entry) return;
    record.entry->offset = offset;
    record.entry->length = length;
    record.entry->filename = fileName_;
}

Expected<WarcWriter::Files> WarcWriter::finish() {
    std::lock_guard lock(mutex_);
    if (finished_) return Failure{QStringLiteral("%1: finished already").arg(path_)};
    finished_ = true;
    Outcome synced = syncFile(file_.get());
    Outcome closed = file_.close();
    if (!synced) return synced.error().about(tempPath_);
    if (!closed) return closed.error().about(tempPath_);

    const QString writtenAs = path_;
    const QByteArray from = QFile::encodeName(tempPath_);
    // Taken since open(): the next free name. Each pass finds a name free that a rename then
    // finds taken, so only names appearing meanwhile keep it going; it is bounded all the same.
    for (int tries = 0;; ++tries) {
        Outcome renamed = renameNoReplace(from, QFile::encodeName(path_));
        if (renamed) break;
        if (renamed.error().code() != Failure::Exists) return renamed.error().about(path_);
        const std::optional<QString> next = freePath(wanted_);
        if (!next || tries >= kMaxNumber) return noFreeName(path_);
        path_ = *next;
    }
    renamed_ = true;

    // Lines were written with the name chosen at open(); another one was taken if that one
    // appeared meanwhile.
    const QString index = indexPathOf(path_);
    if (Outcome written = writeIndex(index, cdxjLineEnd(QFileInfo(writtenAs).fileName()),
                                     cdxjLineEnd(QFileInfo(path_).fileName()));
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
            SliceWriter out(fd, 1024 * 1024);
            Outcome read = index_.readSorted([&](QByteArrayView line) -> Outcome {
                if (oldName == newName) {
                    out.add(line);
                } else {
                    out.add(line.chopped(oldName.size()));
                    out.add(newName);
                }
                out.add("\n");
                return out.failed() ? Outcome(Failure()) : Outcome(Done{});  // ends the read
            });
            if (Outcome written = out.finish(); !written) return written.error().about(index);
            if (!read) return read;
            if (Outcome synced = syncFile(fd); !synced) return synced.error().about(index);
            return Done{};
        },
        IfExists::Replace, {}, owner_);
    if (!written) return written.error();
    return Done{};
}

}  // namespace korvelin::warc
