#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringView>
#include <vector>

#include "util/Expected.h"

namespace korvelin {

// The articles a user's folder holds: {appDir}/{user}/saved.tsv, UTF-8, LF line ends. After a
// "#" comment line, one line per article, three tab-separated fields: when the backup that
// saved it started (ISO 8601 with the UTC offset), its address on the service, and its page's
// file name in html/. A backslash, tab, CR or LF inside a field is written \\, \t, \r or \n.
// Articles are told apart by their path on the service, so the host's spelling does not matter.
class SavedRecord {
public:
    struct Entry {
        QDateTime at;
        QString address;
        QString fileName;
    };

    explicit SavedRecord(QString path) : path_(std::move(path)) {}
    static QString fileName() { return QStringLiteral("saved.tsv"); }
    const QString& path() const { return path_; }

    // Reads the record; a missing file is an empty record. Lines it cannot read are skipped.
    Outcome load();
    // By the path on the service: takes an address or a path.
    bool contains(QStringView address) const;
    // Entries to write with the next save(); those the record holds already are left out then.
    void add(const std::vector<Entry>& entries);
    // Rewrites the file atomically: what it holds now (lines another run added since load()
    // included, every line as it was) and then the added entries. Writes nothing when there is
    // nothing to add.
    Outcome save();

private:
    QString path_;
    QSet<QString> paths_;
    std::vector<Entry> pending_;
};

}  // namespace korvelin
