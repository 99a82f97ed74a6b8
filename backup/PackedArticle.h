#pragma once

#include <QByteArray>

#include "backup/ArticleTask.h"

namespace korvelin {

// A saved article as a run keeps it until the index page and the record are written: its
// texts in one UTF-8 block, about a third of the memory of the strings, since a run of 100,000
// articles holds them all. The local link is made again from the file name.
class PackedArticle {
public:
    static PackedArticle pack(const SavedArticle& saved);
    SavedArticle unpack() const;

    int id() const { return id_; }
    bool refetched() const { return refetched_; }

private:
    int id_ = 0;
    bool refetched_ = false;
    int titleEnd_ = 0;  // texts_: the title, the file name up to fileEnd_, then the address
    int fileEnd_ = 0;
    QByteArray texts_;
};

}  // namespace korvelin
