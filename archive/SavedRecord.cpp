// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/SavedRecord.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "archive/RecordLine.h"
#include "util/AtomicFile.h"
#include "util/LineBlocks.h"
#include "util/Lines.h"
#include "util/RegularFile.h"
#include "util/WriteAll.h"

namespace korvelin {

using record::entryOf;
using record::Fields;
using record::fieldsOf;
using record::hasPage;
using record::pathOf;
using record::text;

namespace {

const QByteArray kHeader =
    "# Saved articles: backup start time, address, file in html/, numbered title "
    "(tab-separated; \\\\ \\t \\r \\n escaped)\n";

QByteArrayView lineAt(const QByteArray& text, qsizetype start) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    QByteArrayView line(text.constData() + start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// The file's bytes without the lines too long for any record line (damage, never held whole)
// and how many of those there were; empty when there is no file.
struct RecordText {
    QByteArray text;
    int longLines = 0;
};
Expected<RecordText> readRecord(const QString& path) {
    auto file = openRegularFile(path, O_RDONLY);
    if (!file && file.error().code() == Failure::NotFound) return RecordText{};
    if (!file) return file.error();
    RecordText read;
    const auto skip = [&read](qint64) { ++read.longLines; };
    const auto takePiece = [&](QByteArrayView piece, qint64) {
        qsizetype kept = 0;  // the piece up to here is taken or skipped
        const auto eachLine = [&](QByteArrayView whole, qsizetype start) {
            QByteArrayView line = whole;
            if (line.endsWith('\n')) line.chop(1);
            if (line.endsWith('\r')) line.chop(1);
            if (line.size() > kMaxLineBytes) {
                read.text += piece.sliced(kept, start - kept);
                kept = start + whole.size();
                skip(start);
            }
            return true;
        };
        forEachLine(piece, eachLine, LineEnds::Keep);
        read.text += piece.sliced(kept);
        return true;
    };
    const Outcome done = readLineBlocks(file->get(), takePiece, "\n", qsizetype(1) << 20,
                                        {kMaxLineBytes, skip, false});
    if (!done) return done.error().about(path);
    return read;
}

// Writes the file at `fd` to `out` as it stands, and a line end when its last line lacks one.
Outcome copyWithLineEnd(int fd, int out) {
    QByteArray block;
    char last = '\n';
    for (qint64 at = 0;;) {
        block.clear();
        const auto n = appendFrom(fd, block, qsizetype(1) << 20, at);
        if (!n) return n.error();
        if (*n == 0) break;
        last = block.back();
        if (Outcome written = writeAll(out, block); !written) return written;
        at += *n;
    }
    if (last == '\n') return Done{};
    return writeAll(out, QByteArrayView("\n", 1));
}

}  // namespace

SavedRecord::FileStamp SavedRecord::stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

Outcome SavedRecord::load() {
    const FileStamp stamp = stampOf(path_);
    auto read = readRecord(path_);
    if (!read) return read.error();
    longLines_ = read->longLines;
    adopt(std::move(read).value().text);
    stamp_ = stamp;
    return Done{};
}

qsizetype SavedRecord::knownLine(const QString& path, std::size_t hash) const {
    const auto line = record::findLine(
        known_, hash, [&](quint32 at) { return pathOf(lineAt(text_, at)) == path; });
    return line ? qsizetype(*line) : -1;
}

bool SavedRecord::contains(QStringView address) const {
    const QString path = ArticleEntry::keyOf(address);
    return knownLine(path, qHash(path)) >= 0;
}

std::optional<ArticleEntry> SavedRecord::find(QStringView address) const {
    const QString path = ArticleEntry::keyOf(address);
    const qsizetype line = knownLine(path, qHash(path));
    if (line < 0 || !hasPage(lineAt(text_, line))) return std::nullopt;
    return entryAt(line);
}

ArticleEntry SavedRecord::entryAt(qsizetype line) const {
    ArticleEntry entry = entryOf(lineAt(text_, line));
    if (const qsizetype end = text_.indexOf('\n', line); end >= 0 && end + 1 < text_.size())
        entry.date = record::dateOf(lineAt(text_, end + 1));
    return entry;
}

ArticleEntry SavedRecord::entry(size_t i) const {
    return entryAt(pages_[i]);
}

QString SavedRecord::fileName(size_t i) const {
    return text(fieldsOf(lineAt(text_, pages_[i])).fileName);
}

QDateTime SavedRecord::savedAt(size_t i) const {
    return QDateTime::fromString(QString::fromLatin1(savedAtText(i)), Qt::ISODate);
}

QByteArrayView SavedRecord::savedAtText(size_t i) const {
    return fieldsOf(lineAt(text_, pages_[i])).at;
}

void SavedRecord::adopt(QByteArray text) {
    text_ = std::move(text);
    savedSize_ = text_.size();
    // A new file starts with the header: put in place now, so that the lines added follow it
    // and the text is never copied to put it in front.
    // A last line without its line end gets one, so that no added line joins it.
    if (text_.isEmpty())
        text_ = kHeader;
    else if (!text_.endsWith('\n'))
        text_ += '\n';
    startSize_ = text_.size();
    added_.clear();
    // Every line that lists an article by the hash of its path; only an article's first counts.
    known_.clear();
    forEachLine(text_, [this](QByteArrayView line, qsizetype start) {
        if (line.endsWith('\r')) line.chop(1);
        if (const QString path = pathOf(line); !path.isEmpty())
            known_.push_back({qHash(path), quint32(start)});
        return true;
    });
    record::keepFirstLines(known_, [this](quint32 at) { return pathOf(lineAt(text_, at)); });
    pages_.clear();
    files_.clear();
    for (const Known& k : known_) {
        const QByteArrayView line = lineAt(text_, k.offset);
        if (!hasPage(line)) continue;
        pages_.push_back(k.offset);
        files_.push_back({qHash(record::text(fieldsOf(line).fileName)), k.offset});
    }
    std::sort(pages_.begin(), pages_.end());
    std::stable_sort(files_.begin(), files_.end());
}

std::optional<QString> SavedRecord::addressOfFile(QStringView fileName) const {
    const QString name = fileName.toString();
    const auto line = record::findLine(files_, qHash(name), [&](quint32 at) {
        const Fields f = fieldsOf(lineAt(text_, at));
        return f.count >= 3 && text(f.fileName) == name;
    });
    if (!line) return std::nullopt;
    return text(fieldsOf(lineAt(text_, *line)).address);
}

void SavedRecord::add(const ArticleEntry& entry) {
    const QString key = entry.key.isEmpty() ? ArticleEntry::keyOf(entry.address) : entry.key;
    added_.push_back({qHash(key), quint32(text_.size())});
    text_ += record::lineOf(entry);
}

void SavedRecord::reserveForAdding(size_t entries, qsizetype textBytes) {
    // Per line: the start time with its offset, three tabs, the date line's start and two line
    // ends; escapes are rare enough to grow for.
    constexpr qsizetype kFixedBytes = 48;
    text_.reserve(text_.size() + textBytes + qsizetype(entries) * kFixedBytes);
}

Outcome SavedRecord::save() {
    std::vector<Known> added = std::move(added_);
    added_.clear();
    if (stamp_ == FileStamp{} || stampOf(path_) != stamp_) {
        // Another run may have written the file since: its lines stay, ahead of these, and the
        // record holds them even when this one adds nothing.
        const FileStamp stamp = stampOf(path_);
        auto current = readRecord(path_);
        if (!current) {
            text_.truncate(startSize_);
            return current.error();
        }
        stamp_ = stamp;
        longLines_ = current->longLines;
        if (QByteArrayView(current->text) != QByteArrayView(text_).first(savedSize_)) {
            const QByteArray lines = text_.sliced(startSize_);
            const qsizetype oldBase = startSize_;
            adopt(std::move(current).value().text);
            const qsizetype base = text_.size();
            text_ += lines;
            for (Known& k : added) k.offset = quint32(k.offset - oldBase + base);
        }
    }
    if (added.empty()) return Done{};
    // The added lines to write: each article once, and none the file lists already.
    std::vector<Known> first;
    for (const Known& k : added)
        if (knownLine(pathOf(lineAt(text_, k.offset)), k.hash) < 0) first.push_back(k);
    record::keepFirstLines(first, [this](quint32 at) { return pathOf(lineAt(text_, at)); });
    std::vector<quint32> kept;
    for (const Known& k : first) kept.push_back(k.offset);
    std::sort(kept.begin(), kept.end());
    // Moved together in place, in the order they were added, each with its date line.
    const auto lineEnd = [this](qsizetype from) {
        const qsizetype end = text_.indexOf('\n', from);
        return end < 0 ? text_.size() : end + 1;
    };
    qsizetype to = startSize_;
    for (const Known& k : added) {
        const qsizetype from = k.offset;
        qsizetype end = lineEnd(from);
        if (QByteArrayView(text_).sliced(end).startsWith(record::kDateLineStart))
            end = lineEnd(end);
        if (!std::binary_search(kept.begin(), kept.end(), k.offset)) continue;
        std::memmove(text_.data() + to, text_.constData() + from, size_t(end - from));
        to += end - from;
    }
    if (to == startSize_) {
        text_.truncate(startSize_);
        return Done{};
    }
    text_.truncate(to);
    auto written = longLines_ == 0 ? writeFileAtomically(path_, text_, IfExists::Replace)
                                   : writeKeepingLongLines();
    if (!written) {
        adopt(text_.first(savedSize_));
        return written.error();
    }
    // Read again at the next save when the file holds more than text_.
    stamp_ = longLines_ == 0 ? stampOf(path_) : FileStamp{};
    adopt(std::move(text_));
    return Done{};
}

Expected<WriteResult> SavedRecord::writeKeepingLongLines() const {
    // The lines the record cannot read stay as they are, for the user to see: the file is
    // copied, not written from text_, and the added lines follow it.
    auto current = openRegularFile(path_, O_RDONLY);
    if (!current) return Failure(current.error().reason());
    const int source = current->get();
    return writeFileAtomically(
        path_,
        [&](int fd) -> Outcome {
            Outcome written = copyWithLineEnd(source, fd);
            if (written) written = writeAll(fd, QByteArrayView(text_).sliced(startSize_));
            if (!written) return written.error().about(path_);
            return Done{};
        },
        IfExists::Replace);
}

}  // namespace korvelin
