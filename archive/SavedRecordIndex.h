// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "archive/SavedRecord.h"
#include "util/Expected.h"
#include "util/FileDescriptor.h"

namespace korvelin {

// saved.tsv read as SavedRecord reads it, for a check of a record of any size: the text stays
// on disk and only the hashes and offsets of its lines are held (about 40 bytes an article);
// a lookup reads its line again from the file as it was opened.
class SavedRecordIndex {
public:
    explicit SavedRecordIndex(QString path) : path_(std::move(path)) {}

    // Reads the file through once; a missing file is an empty record.
    Outcome load();
    bool empty() const { return pages_.empty(); }
    // Every article with a page, in file order, as SavedRecord::entry() gives them but without
    // the date (no check needs it).
    Outcome forEachPage(const std::function<void(const ArticleEntry&)>& each) const;
    // As SavedRecord::contains().
    bool contains(QStringView address) const;
    // The entry whose line names `fileName` as its page; nullopt when none does.
    std::optional<ArticleEntry> entryOfFile(QStringView fileName) const;
    // The numbers (from 1) of the lines too long for any record line: damage, left unread.
    const std::vector<qint64>& longLines() const { return longLines_; }

private:
    struct Known {
        std::size_t hash;
        qint64 offset;  // where the line starts
        bool operator<(const Known& other) const { return hash < other.hash; }
    };
    QByteArray lineAt(qint64 offset) const;  // empty when it cannot be read

    QString path_;
    FileDescriptor file_;
    std::vector<Known> known_;   // an article's first line, by the hash of its path
    std::vector<Known> files_;   // lines with a page, by the hash of the page's name
    std::vector<qint64> pages_;  // offsets of the lines with a page, in file order
    std::vector<qint64> longLines_;
};

}  // namespace korvelin
