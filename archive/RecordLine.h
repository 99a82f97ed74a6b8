// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "archive/SavedRecord.h"

// One line of saved.tsv, written and read: shared by the record and by the check that reads it as
// a stream.
namespace korvelin::record {

// A line's fields, without its line end, still escaped.
struct Fields {
    QByteArrayView at, address, fileName, title;
    int count = 0;
};
Fields fieldsOf(QByteArrayView line);

// A field as text, its escapes undone.
QString text(QByteArrayView field);

// The service path of the article a line lists; empty for a line that lists none.
QString pathOf(QByteArrayView line);

// Whether the line names a page file.
bool hasPage(QByteArrayView line);

// The entry a line lists, without its date (the line after it holds that).
ArticleEntry entryOf(QByteArrayView line);

// An entry's line and, when it has a date, its date line: each field escaped, LF line ends.
QByteArray lineOf(const ArticleEntry& entry);

// The line that follows an article's line with the date its page showed.
inline constexpr QByteArrayView kDateLineStart = "#date\t";
// The date a date line holds; a null string for any other line.
QString dateOf(QByteArrayView line);

// Reads the record at `fd` from its start a line at a time, in bounded memory: `each` takes
// every line (without its line end) and where it starts, and returns false to stop; a line
// longer than kMaxLineBytes is damage no version wrote: it goes to `onLong` instead, never
// held whole, with its line number (from 1). A failure is in the system's words alone.
using LineReader = std::function<bool(QByteArrayView line, qint64 offset)>;
Outcome readLines(int fd, const LineReader& each, const std::function<void(qint64 number)>& onLong);

// Indexes of record lines, as the record and the streamed check keep them: `Line` is a line by
// the hash of one of its fields and where it starts, {hash, offset}, ordered by hash.

// Sorts `lines`, every line that lists an article by the hash of its path, by hash (file order
// kept within a hash) and keeps only each article's first line: lines whose paths share a hash
// are told apart by reading their paths again with `pathAt(offset)`.
template <typename Line, typename PathAt>
void keepFirstLines(std::vector<Line>& lines, const PathAt& pathAt) {
    std::stable_sort(lines.begin(), lines.end());
    size_t kept = 0;  // compacted in place
    for (size_t group = 0; group < lines.size();) {
        size_t end = group;
        while (end < lines.size() && lines[end].hash == lines[group].hash) ++end;
        if (end - group == 1) {
            lines[kept++] = lines[group];
        } else {
            std::vector<QString> paths;
            for (size_t i = group; i < end; ++i) {
                QString path = pathAt(lines[i].offset);
                if (std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
                paths.push_back(std::move(path));
                lines[kept++] = lines[i];
            }
        }
        group = end;
    }
    lines.resize(kept);
}

// Where the first of `lines` (sorted by hash) with `hash` whose line `matches(offset)` starts;
// nothing when none does.
template <typename Line, typename Matches>
auto findLine(const std::vector<Line>& lines, std::size_t hash, const Matches& matches)
    -> std::optional<decltype(Line::offset)> {
    const auto [first, last] = std::equal_range(lines.begin(), lines.end(), Line{hash, {}});
    for (auto it = first; it != last; ++it)
        if (matches(it->offset)) return it->offset;
    return std::nullopt;
}

}  // namespace korvelin::record
