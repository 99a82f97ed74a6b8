#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <vector>

#include "util/Expected.h"

namespace korvelin {

// The articles a user's folder holds: {appDir}/{user}/saved.tsv, UTF-8, LF line ends. After a
// "#" comment line, one line per article, four tab-separated fields: when the backup that
// saved it started (ISO 8601 with the UTC offset), its address on the service, its page's file
// name in html/, and its numbered title as the page holds it (lines written before titles were
// kept have three fields). A backslash, tab, CR or LF inside a field is written \\, \t, \r or
// \n. Articles are told apart by their path on the service, so the host's spelling does not
// matter.
class SavedRecord {
public:
    struct Entry {
        QDateTime at;
        QString address;
        QString fileName;
        QString title;  // the numbered title; empty on a line without one
    };

    explicit SavedRecord(QString path) : path_(std::move(path)) {}
    static QString fileName() { return QStringLiteral("saved.tsv"); }
    const QString& path() const { return path_; }

    // Reads the record; a missing file is an empty record. Lines it cannot read are skipped.
    Outcome load();
    // By the path on the service: takes an address or a path.
    bool contains(QStringView address) const;
    // The entry of an article, by its path on the service as contains(); nullptr when none.
    const Entry* find(QStringView address) const;
    // Every entry as the file holds it after the last load() or save(), oldest backup first.
    const std::vector<Entry>& entries() const { return entries_; }
    // Entries to write with the next save(); those the record holds already are left out then.
    void add(const std::vector<Entry>& entries);
    // Rewrites the file atomically: what it holds now (lines another run added since load()
    // included, every line as it was) and then the added entries. Writes nothing when there is
    // nothing to add.
    Outcome save();

private:
    QString path_;
    // What the file's text holds.
    void adopt(const QByteArray& text);

    QSet<QString> paths_;
    std::vector<Entry> entries_;
    QHash<QString, qsizetype> entryByPath_;
    std::vector<Entry> pending_;
};

}  // namespace korvelin
