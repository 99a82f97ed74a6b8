// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/SavedRecordIndex.h"

#include <fcntl.h>

#include <algorithm>

#include "archive/RecordLine.h"
#include "util/LineBlocks.h"
#include "util/RegularFile.h"

namespace korvelin {

// Indexes a record of saved articles by hash and byte offset, leaving the text in the file. load()
// fills the index in one pass and comes before any lookup. A lookup finds candidates by hash, then
// reads their lines back through the open file to compare the text itself, since different texts
// can share a hash. forEachPage() goes through the file in order instead.
Outcome SavedRecordIndex::load() {
    known_.clear();
    files_.clear();
    pages_.clear();
    longLines_.clear();
    auto opened = openRegularFile(path_, O_RDONLY);
    if (!opened) {
        if (opened.error().code() == Failure::NotFound) return Done{};
        return opened.error();
    }
    file_ = std::move(opened).value();
    std::vector<Known> pageLines;  // lines with a page, by the hash of its name, in file order
    const Outcome read = record::readLines(
        file_.get(),
        [&](QByteArrayView line, qint64 at) {
            const QString path = record::pathOf(line);
            if (path.isEmpty()) return true;
            known_.push_back({qHash(path), at});
            if (record::hasPage(line))
                pageLines.push_back({qHash(record::text(record::fieldsOf(line).fileName)), at});
            return true;
        },
        [this](qint64 number) { longLines_.push_back(number); });
    if (!read) return read.error().about(path_);
    record::keepFirstLines(known_, [this](qint64 at) { return record::pathOf(lineAt(at)); });
    // Of the lines with a page, only an article's first counts.
    std::vector<qint64> first;
    first.reserve(known_.size());
    for (const Known& k : known_) first.push_back(k.offset);
    // known_ is ordered by hash, not by offset, and the binary search below needs ascending
    // offsets.
    std::sort(first.begin(), first.end());
    for (const Known& line : pageLines) {
        // With lines for one article at 90 and 400, just 90 is in first: the page at 400 is
        // dropped even when the line at 90 names none.
        if (!std::binary_search(first.begin(), first.end(), line.offset)) continue;
        files_.push_back(line);
        pages_.push_back(line.offset);  // in file order already
    }
    std::stable_sort(files_.begin(), files_.end());
    return Done{};
}

QByteArray SavedRecordIndex::lineAt(qint64 offset) const {
    auto line = readLineAt(file_.get(), offset);
    // A failed read becomes an empty line, so the lookups cannot tell it from a line that does not
    // match.
    return line ? std::move(line).value() : QByteArray();
}

Outcome SavedRecordIndex::forEachPage(const std::function<void(const ArticleEntry&)>& each) const {
    // Without pages, next would start at the end, and load() may have found no file to open.
    if (pages_.empty()) return Done{};
    auto next = pages_.cbegin();
    const Outcome read = record::readLines(file_.get(),
                                           [&](QByteArrayView line, qint64 at) {
                                               if (*next != at) return true;
                                               each(record::entryOf(line));
                                               // Ends the pass after the last page, so next is not
                                               // dereferenced at the end.
                                               return ++next != pages_.cend();
                                           },
                                           {});
    if (!read) return read.error().about(path_);
    return Done{};
}

bool SavedRecordIndex::contains(QStringView address) const {
    const QString path = ArticleEntry::keyOf(address);
    return record::findLine(known_, qHash(path),
                            [&](qint64 at) { return record::pathOf(lineAt(at)) == path; })
        .has_value();
}

std::optional<ArticleEntry> SavedRecordIndex::entryOfFile(QStringView fileName) const {
    const QString name = fileName.toString();
    const auto line = record::findLine(files_, qHash(name), [&](qint64 at) {
        const record::Fields f = record::fieldsOf(lineAt(at));
        return f.count >= 3 && record::text(f.fileName) == name;
    });
    if (!line) return std::nullopt;
    // Built from the article's line alone: the date stands on the line after it and is not read
    // here.
    return record::entryOf(lineAt(*line));
}

}  // namespace korvelin
