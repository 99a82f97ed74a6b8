// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/SavedRecordIndex.h"

#include <fcntl.h>

#include <algorithm>

#include "archive/RecordLine.h"
#include "page/ServiceAddress.h"
#include "util/LineBlocks.h"
#include "util/RegularFile.h"

namespace korvelin {

namespace {

// Calls `each` with every line of a piece that ends with whole lines, and its offset.
template <typename Each>
void forEachLine(QByteArrayView piece, qint64 offset, Each&& each) {
    for (qsizetype start = 0; start < piece.size();) {
        qsizetype end = piece.indexOf('\n', start);
        if (end < 0) end = piece.size();
        QByteArrayView line = piece.sliced(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        each(line, offset + start);
        start = end + 1;
    }
}

}  // namespace

Outcome SavedRecordIndex::load() {
    known_.clear();
    files_.clear();
    pages_.clear();
    auto opened = openRegularFile(path_, O_RDONLY);
    if (!opened) {
        if (opened.error().missing()) return Done{};
        return opened.error();
    }
    file_ = std::move(opened).value();
    struct Line {
        Known path;
        std::size_t fileHash;  // 0 for a line without a page
        bool hasPage;
    };
    std::vector<Line> lines;
    const int error = readLineBlocks(file_.get(), [&lines](QByteArrayView piece, qint64 offset) {
        forEachLine(piece, offset, [&lines](QByteArrayView line, qint64 at) {
            const QString path = record::pathOf(line);
            if (path.isEmpty()) return;
            const bool page = record::hasPage(line);
            lines.push_back({{qHash(path), at},
                             page ? qHash(record::text(record::fieldsOf(line).fileName)) : 0,
                             page});
        });
        return true;
    });
    if (error != 0) return systemFailure(path_, error);
    // Only an article's first line counts: lines whose paths share a hash are read again to
    // tell them apart.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.path.hash < b.path.hash; });
    size_t kept = 0;  // compacted in place
    for (size_t group = 0; group < lines.size();) {
        size_t end = group;
        while (end < lines.size() && lines[end].path.hash == lines[group].path.hash) ++end;
        if (end - group == 1) {
            lines[kept++] = lines[group];
        } else {
            std::vector<QString> paths;
            for (size_t i = group; i < end; ++i) {
                QString path = record::pathOf(lineAt(lines[i].path.offset));
                if (std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
                paths.push_back(std::move(path));
                lines[kept++] = lines[i];
            }
        }
        group = end;
    }
    lines.resize(kept);
    known_.reserve(lines.size());
    for (const Line& line : lines) {
        known_.push_back(line.path);
        if (!line.hasPage) continue;
        files_.push_back({line.fileHash, line.path.offset});
        pages_.push_back(line.path.offset);
    }
    lines = {};
    std::sort(pages_.begin(), pages_.end());
    std::stable_sort(files_.begin(), files_.end());
    return Done{};
}

QByteArray SavedRecordIndex::lineAt(qint64 offset) const {
    auto line = readLineAt(file_.get(), offset);
    return line ? std::move(line).value() : QByteArray();
}

Outcome SavedRecordIndex::forEachPage(
    const std::function<void(const SavedRecord::Entry&)>& each) const {
    if (pages_.empty()) return Done{};
    auto next = pages_.cbegin();
    const int error = readLineBlocks(file_.get(), [&](QByteArrayView piece, qint64 offset) {
        forEachLine(piece, offset, [&](QByteArrayView line, qint64 at) {
            if (next == pages_.cend() || *next != at) return;
            ++next;
            each(record::entryOf(line));
        });
        return next != pages_.cend();
    });
    if (error != 0) return systemFailure(path_, error);
    return Done{};
}

bool SavedRecordIndex::contains(QStringView address) const {
    const QString path = service::pagePath(address);
    auto [first, last] = std::equal_range(known_.begin(), known_.end(), Known{qHash(path), 0});
    for (auto it = first; it != last; ++it)
        if (record::pathOf(lineAt(it->offset)) == path) return true;
    return false;
}

std::optional<SavedRecord::Entry> SavedRecordIndex::entryOfFile(QStringView fileName) const {
    const QString name = fileName.toString();
    auto [first, last] = std::equal_range(files_.begin(), files_.end(), Known{qHash(name), 0});
    for (auto it = first; it != last; ++it) {
        const QByteArray line = lineAt(it->offset);
        const record::Fields f = record::fieldsOf(line);
        if (f.count >= 3 && record::text(f.fileName) == name) return record::entryOf(line);
    }
    return std::nullopt;
}

}  // namespace korvelin
