// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <mutex>

#include "archive/ArticleEntry.h"
#include "util/Expected.h"
#include "util/FileDescriptor.h"

namespace korvelin {

// The pages a backup is about to write, {user}/.korvelin-journal: for each page, before it is
// written, the SHA-1 of its bytes in hex, a tab and the article's record line (run start,
// address, file in html/, numbered title, as saved.tsv writes it, with its "#date" line). A run
// whose record is never written (a full disk, a kill, a failed sync) leaves it behind, and the
// next backup takes in what it names (see addFromJournal()); a run whose record holds its pages
// removes it.
class PageJournal {
public:
    // The journal at `path`, created by the first note(): a run that writes no page leaves none.
    void start(const QString& path);
    // Adds the entry of a page about to be written, with the page's bytes, in one write; what a
    // short write (a full disk) left of it is cut away again. The journal is opened for appending
    // when it is not yet, never through a link.
    Outcome note(const ArticleEntry& entry, QByteArrayView page);
    // Closes and removes the journal: the record holds what it named.
    void remove();

    struct Entry {
        ArticleEntry article;
        QByteArray sha1;  // of the page's bytes, hex
    };
    // Every whole entry of the journal at `path`, in file order, read as a stream; a missing
    // journal has none. A last line without its line end (cut by a crash) is no entry.
    static Outcome forEach(const QString& path, const std::function<void(const Entry&)>& each);
    // The digest note() keeps of a page.
    static QByteArray digestOf(QByteArrayView page);

private:
    std::mutex mutex_;
    QString path_;
    FileDescriptor file_;
    qint64 size_ = 0;  // what the open journal holds: every entry whole
};

}  // namespace korvelin
