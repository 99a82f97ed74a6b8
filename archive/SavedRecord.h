// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "archive/ArticleEntry.h"
#include "util/AtomicFile.h"
#include "util/Expected.h"

namespace korvelin {

// The articles a user's folder holds: {appDir}/{user}/saved.tsv, UTF-8, LF line ends. After a
// "#" comment line, one line per article, four tab-separated fields: when the backup that
// saved it started (ISO 8601 with the UTC offset), its address on the service, its page's file
// name in html/, and its numbered title as the page holds it (lines written before titles were
// kept have three fields). A backslash, tab, CR or LF inside a field is written \\, \t, \r or
// \n. Articles are told apart by their path on the service, so the host's spelling does not
// matter. The date an article's page showed is a line of its own right after the article's
// line: "#date", a tab and the date. Versions before it skip it as a comment; a fifth field
// they would have read as part of the title.
//
// Held as the file's own text with two small indexes over it, so a record of 100,000 articles
// takes little more memory than its file; an entry is read from its line when asked for.
class SavedRecord {
public:
    explicit SavedRecord(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // Reads the record; a missing file is an empty record. Lines it cannot read are skipped; a
    // line too long for any record line is never held, and stays in the file as it is.
    Outcome load();
    // By the path on the service: takes an address or a path; what the file held at the last
    // load() or save().
    bool contains(QStringView address) const;
    // The entry of an article, by its path on the service as contains(); nullopt when none.
    std::optional<ArticleEntry> find(QStringView address) const;
    // The articles with a page, oldest backup first, as the file holds them after the last
    // load() or save().
    size_t size() const { return pages_.size(); }
    bool empty() const { return pages_.empty(); }
    ArticleEntry entry(size_t i) const;
    // The page's file name of entry(i), read alone.
    QString fileName(size_t i) const;
    QDateTime savedAt(size_t i) const;
    // The start time as the line writes it: one text for every line of one backup.
    QByteArrayView savedAtText(size_t i) const;
    // The address of the article whose line names `fileName` as its page; nothing when no line
    // does.
    std::optional<QString> addressOfFile(QStringView fileName) const;
    // Adds an entry to write with the next save(), unless the record holds its article already
    // (by its key). Its launch number is not kept.
    void add(const ArticleEntry& entry);
    // Room for `entries` more entries whose texts take `textBytes` in UTF-8, made before adding
    // them: the lines of 100,000 articles are tens of MiB, and a buffer grown step by step holds
    // its old copy and its new one at once.
    void reserveForAdding(size_t entries, qsizetype textBytes);
    // Rewrites the file atomically: what it holds now (lines another run added since load()
    // included, every line as it was) and then the added entries. Writes nothing when there is
    // nothing to add.
    Outcome save();

private:
    struct Known {
        std::size_t hash;  // of the article's path on the service
        quint32 offset;    // where its first line starts in text_
        bool operator<(const Known& other) const { return hash < other.hash; }
    };
    // Takes the file's text and indexes its lines.
    void adopt(QByteArray text);
    // Where the line that lists the article at `path` starts; -1 when no line does.
    qsizetype knownLine(const QString& path, std::size_t hash) const;
    ArticleEntry entryAt(qsizetype line) const;
    // save() for a file with lines too long to hold: the file copied, then the added lines.
    Expected<WriteResult> writeKeepingLongLines() const;

    struct FileStamp {
        quint64 device = 0, inode = 0, size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);  // all zero when there is no file

    QString path_;
    QByteArray text_;             // as read or written, then the added lines
    qsizetype savedSize_ = 0;     // text_ up to here is what the file held
    qsizetype startSize_ = 0;     // added lines start here: after the header of a new file
    FileStamp stamp_;             // the file as it was read or written
    std::vector<quint32> pages_;  // starts of the lines with a page file, in file order
    std::vector<Known> known_;    // every article with a line, sorted by hash
    std::vector<Known> files_;    // every line with a page file, sorted by its name's hash
    std::vector<Known> added_;    // articles of added lines, in the order added
    int longLines_ = 0;           // lines of the file left out of text_: too long to be a line
};

}  // namespace korvelin
