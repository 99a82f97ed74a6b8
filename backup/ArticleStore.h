// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <functional>
#include <mutex>
#include <vector>

#include "backup/ArticleDownload.h"
#include "util/CompactStrings.h"

namespace korvelin {

// A saved article as a run keeps it until the index page and the record are written: its launch
// number and where its entry's texts stand in the run's ArticleStore.
struct PackedArticle {
    int id = 0;
    bool refetched = false;
    CompactStrings::Ref texts;
};

// The texts of a run's saved articles, UTF-8 in CompactStrings: a run of 100,000 articles holds
// them all until its index page and record are written. Each entry is packed
// once: the file name is made again from the title where it is the title and ".html", the address
// from the folder it shares with the first, and the key from the address's end. Thread-safe.
class ArticleStore {
public:
    PackedArticle pack(const SavedArticle& saved);
    SavedArticle unpack(const PackedArticle& packed) const;
    // Hands each article of `order` to `each`, unpacked, and lets go of each chunk once no
    // article after it in `order` needs it: the store is empty after. A run's record takes the
    // same texts again, so that at 100,000 articles both held whole would hold them twice.
    void drain(const std::vector<PackedArticle>& order,
               const std::function<void(SavedArticle)>& each);
    void clear();
    // What the texts of every packed entry take in UTF-8, unpacked.
    qsizetype textBytes() const;

private:
    mutable std::mutex mutex_;
    CompactStrings strings_;
    QByteArray sharedFolder_;  // the first address up to its last "/"
    qsizetype textBytes_ = 0;
};

}  // namespace korvelin
