/*
 * Keeps the texts of saved articles as UTF-8 in shared chunks, leaving callers a small handle with
 * the id, the refetched flag and the position. Packing appends under the mutex and unpacking
 * rebuilds the article from the handle, which is valid only until the store is cleared.
 */
#include "backup/PackedArticle.h"

#include <algorithm>
#include <cstring>

#include "backup/IndexPage.h"

namespace korvelin {

namespace {

// Each article: three lengths, then the title, the file name and the address.
constexpr std::size_t kHeader = 3 * sizeof(std::uint32_t);

}  // namespace

PackedArticle ArticleStore::pack(const SavedArticle& saved) {
    const QByteArray texts[] = {saved.link.title.toUtf8(), saved.fileName.toUtf8(),
                                saved.link.webURL.toUtf8()};
    std::size_t size = kHeader;
    for (const QByteArray& text : texts) size += std::size_t(text.size());
    std::lock_guard lock(mutex_);
    // An article never spans two chunks; one larger than kChunk gets a chunk of exactly its size.
    if (chunks_.empty() || used_ + size > sizes_.back()) {
        const std::size_t chunk = std::max(kChunk, size);
        chunks_.push_back(std::make_unique<char[]>(chunk));
        sizes_.push_back(chunk);
        used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    for (const QByteArray& text : texts) {
        const auto length = std::uint32_t(text.size());
        std::memcpy(at, &length, sizeof length);
        at += sizeof length;
    }
    // Texts of 5, 6 and 20 bytes start at offsets 12, 17 and 23, after the lengths.
    for (const QByteArray& text : texts) {
        std::memcpy(at, text.constData(), std::size_t(text.size()));
        at += text.size();
    }
    const PackedArticle packed{saved.link.id, saved.refetched, std::uint32_t(chunks_.size() - 1),
                               std::uint32_t(used_)};
    used_ += size;
    return packed;
}

SavedArticle ArticleStore::unpack(const PackedArticle& packed) const {
    const char* at;
    {
        std::lock_guard lock(mutex_);
        at = chunks_[packed.chunk].get() + packed.offset;  // chunks never move
    }
    std::uint32_t lengths[3];
    std::memcpy(lengths, at, sizeof lengths);
    at += sizeof lengths;
    QString texts[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = QString::fromUtf8(at, qsizetype(lengths[i]));
        at += lengths[i];
    }
    // The local link isn't stored but derived again from the file name.
    return {blogLink{packed.id, texts[0], localURLFor(texts[1]), texts[2]}, texts[1],
            packed.refetched};
}

// No unpack may still be reading, since it copies texts after releasing the mutex.
void ArticleStore::clear() {
    std::lock_guard lock(mutex_);
    chunks_.clear();
    sizes_.clear();
    used_ = kChunk;
}

}  // namespace korvelin
