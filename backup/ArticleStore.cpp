// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/ArticleStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvelin {

namespace {

// Each article: five lengths, then the title, the file name, the address, the date and the key,
// the file name, the address and the key left out where they are made again (kDerived in the
// length): the key, the address's path, is then the address's last `length` bytes.
constexpr int kTexts = 5;
constexpr std::uint32_t kDerived = 1u << 31;

}  // namespace

PackedArticle ArticleStore::pack(const SavedArticle& saved) {
    const ArticleEntry& entry = saved.entry;
    const QByteArray title = entry.title.toUtf8();
    QByteArray file = entry.fileName.toUtf8();
    QByteArray address = entry.address.toUtf8();
    const QByteArray date = entry.date.toUtf8();
    QByteArray key = entry.key.toUtf8();
    const qsizetype unpackedBytes =
        title.size() + file.size() + address.size() + date.size() + key.size();
    std::uint32_t lengths[kTexts] = {};
    // Most file names are the title and ".html"; most addresses share the first one's folder and
    // end with their key.
    if (file.size() == title.size() + 5 && file.startsWith(title) && file.endsWith(".html")) {
        file.clear();
        lengths[1] = kDerived;
    }
    if (!key.isEmpty() && address.endsWith(key)) {
        lengths[4] = std::uint32_t(key.size()) | kDerived;
        key.clear();
    }
    std::lock_guard lock(mutex_);
    textBytes_ += unpackedBytes;
    if (sharedFolder_.isEmpty()) sharedFolder_ = address.left(address.lastIndexOf('/') + 1);
    if (!sharedFolder_.isEmpty() && address.startsWith(sharedFolder_)) {
        address.remove(0, sharedFolder_.size());
        lengths[2] = kDerived;
    }
    const QByteArray* texts[] = {&title, &file, &address, &date, &key};
    QByteArray packed(sizeof lengths, Qt::Uninitialized);
    for (int i = 0; i < kTexts; ++i) {
        lengths[i] |= std::uint32_t(texts[i]->size());  // a derived key was cleared: adds 0
        packed += *texts[i];
    }
    std::memcpy(packed.data(), lengths, sizeof lengths);
    return {entry.launchNumber, saved.refetched, strings_.add(packed)};
}

SavedArticle ArticleStore::unpack(const PackedArticle& packed) const {
    QByteArrayView bytes;
    QByteArray folder;
    {
        std::lock_guard lock(mutex_);
        bytes = strings_.at(packed.texts);  // chunks never move
        folder = sharedFolder_;
    }
    std::uint32_t lengths[kTexts];
    std::memcpy(lengths, bytes.data(), sizeof lengths);
    qsizetype at = sizeof lengths;
    QByteArray texts[kTexts];
    for (int i = 0; i < kTexts; ++i) {
        if (i == 4 && (lengths[i] & kDerived)) break;  // a length of the address, no bytes
        const qsizetype length = qsizetype(lengths[i] & ~kDerived);
        texts[i] = bytes.sliced(at, length).toByteArray();
        at += length;
    }
    if (lengths[1] & kDerived) texts[1] = texts[0] + ".html";
    if (lengths[2] & kDerived) texts[2].prepend(folder);
    if (lengths[4] & kDerived) texts[4] = texts[2].right(qsizetype(lengths[4] & ~kDerived));
    ArticleEntry entry;
    entry.launchNumber = packed.id;
    entry.title = QString::fromUtf8(texts[0]);
    entry.fileName = QString::fromUtf8(texts[1]);
    entry.address = QString::fromUtf8(texts[2]);
    entry.date = QString::fromUtf8(texts[3]);
    entry.key = QString::fromUtf8(texts[4]);
    return {std::move(entry), packed.refetched};
}

void ArticleStore::drain(const std::vector<PackedArticle>& order,
                         const std::function<void(SavedArticle)>& each) {
    // The first chunk that the articles from i on need; entries are packed as their tasks end,
    // so the order given is close to the order packed but not the same.
    std::vector<std::uint32_t> firstNeeded(order.size() + 1,
                                           std::numeric_limits<std::uint32_t>::max());
    for (size_t i = order.size(); i-- > 0;)
        firstNeeded[i] = std::min(firstNeeded[i + 1], order[i].texts.chunk);
    for (size_t i = 0; i < order.size(); ++i) {
        each(unpack(order[i]));
        std::lock_guard lock(mutex_);
        strings_.releaseBefore({firstNeeded[i + 1], 0});
    }
    clear();
}

qsizetype ArticleStore::textBytes() const {
    std::lock_guard lock(mutex_);
    return textBytes_;
}

void ArticleStore::clear() {
    std::lock_guard lock(mutex_);
    sharedFolder_.clear();
    textBytes_ = 0;
    strings_.clear();
}

}  // namespace korvelin
