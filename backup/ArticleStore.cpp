// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/ArticleStore.h"

#include <algorithm>
#include <cstring>

#include "archive/IndexPage.h"

namespace korvelin {

namespace {

// Each article: four lengths, then the title, the file name, the address and the date, each of
// the middle two left out where it is made again (kDerived in its length).
constexpr int kTexts = 4;
constexpr std::size_t kHeader = kTexts * sizeof(std::uint32_t);
constexpr std::uint32_t kDerived = 1u << 31;

}  // namespace

PackedArticle ArticleStore::pack(const SavedArticle& saved) {
    const QByteArray title = saved.link.title.toUtf8();
    QByteArray file = saved.fileName.toUtf8();
    QByteArray address = saved.link.webURL.toUtf8();
    const QByteArray date = saved.date.toUtf8();
    std::uint32_t flags[kTexts] = {0, 0, 0, 0};
    // Most file names are the title and ".html"; most addresses share the first one's folder.
    if (file.size() == title.size() + 5 && file.startsWith(title) && file.endsWith(".html")) {
        file.clear();
        flags[1] = kDerived;
    }
    std::lock_guard lock(mutex_);
    if (sharedFolder_.isEmpty()) sharedFolder_ = address.left(address.lastIndexOf('/') + 1);
    if (!sharedFolder_.isEmpty() && address.startsWith(sharedFolder_)) {
        address.remove(0, sharedFolder_.size());
        flags[2] = kDerived;
    }
    const QByteArray* texts[] = {&title, &file, &address, &date};
    std::size_t size = kHeader;
    for (const QByteArray* text : texts) size += std::size_t(text->size());
    if (chunks_.empty() || used_ + size > sizes_.back()) {
        const std::size_t chunk = std::max(kChunk, size);
        chunks_.push_back(std::make_unique<char[]>(chunk));
        sizes_.push_back(chunk);
        used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    for (int i = 0; i < kTexts; ++i) {
        const std::uint32_t length = std::uint32_t(texts[i]->size()) | flags[i];
        std::memcpy(at, &length, sizeof length);
        at += sizeof length;
    }
    for (const QByteArray* text : texts) {
        std::memcpy(at, text->constData(), std::size_t(text->size()));
        at += text->size();
    }
    const PackedArticle packed{saved.link.id, saved.refetched, std::uint32_t(chunks_.size() - 1),
                               std::uint32_t(used_)};
    used_ += size;
    return packed;
}

SavedArticle ArticleStore::unpack(const PackedArticle& packed) const {
    const char* at;
    QByteArray folder;
    {
        std::lock_guard lock(mutex_);
        at = chunks_[packed.chunk].get() + packed.offset;  // chunks never move
        folder = sharedFolder_;
    }
    std::uint32_t lengths[kTexts];
    std::memcpy(lengths, at, sizeof lengths);
    at += sizeof lengths;
    QByteArray texts[kTexts];
    for (int i = 0; i < kTexts; ++i) {
        const std::uint32_t length = lengths[i] & ~kDerived;
        texts[i] = QByteArray(at, qsizetype(length));
        at += length;
    }
    if (lengths[1] & kDerived) texts[1] = texts[0] + ".html";
    if (lengths[2] & kDerived) texts[2].prepend(folder);
    const QString fileName = QString::fromUtf8(texts[1]);
    return {IndexRow{packed.id, QString::fromUtf8(texts[0]), localURLFor(fileName),
                     QString::fromUtf8(texts[2])},
            fileName, packed.refetched, QString::fromUtf8(texts[3])};
}

void ArticleStore::clear() {
    std::lock_guard lock(mutex_);
    sharedFolder_.clear();
    chunks_.clear();
    sizes_.clear();
    used_ = kChunk;
}

}  // namespace korvelin
