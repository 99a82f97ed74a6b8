// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "backup/ArticleDownload.h"

namespace korvelin {

// A saved article as a run keeps it until the index page and the record are written: its id and
// where its texts stand in the run's ArticleStore.
struct PackedArticle {
    int id = 0;
    bool refetched = false;
    std::uint32_t chunk = 0;
    std::uint32_t offset = 0;
};

// The texts of a run's saved articles, UTF-8 in large chunks: a run of 100,000 articles holds
// them all, and kept in blocks of their own on the worker threads' heaps, between the pages
// those threads fetch and free, they pinned far more memory than their size. The local link is
// made again from the file name, the file name from the title where it is the title and
// ".html", and the address from the folder it shares with the first. Thread-safe.
class ArticleStore {
public:
    PackedArticle pack(const SavedArticle& saved);
    SavedArticle unpack(const PackedArticle& packed) const;
    void clear();

private:
    static constexpr std::size_t kChunk = 1 << 20;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t used_ = kChunk;  // in the last chunk; kChunk: start a new one
    std::vector<std::size_t> sizes_;
    QByteArray sharedFolder_;  // the first address up to its last "/"
};

}  // namespace korvelin
