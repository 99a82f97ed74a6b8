// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/LaunchList.h"

#include <functional>
#include <string_view>

namespace korvelin {

namespace {

std::size_t hashOf(QByteArrayView bytes) {
    return std::hash<std::string_view>{}(std::string_view(bytes.data(), size_t(bytes.size())));
}

}  // namespace

QByteArray LaunchList::encodeLocked(QStringView link) const {
    const QByteArray utf8 = link.toUtf8();
    if (!shared_.isEmpty() && utf8.startsWith(shared_))
        return QByteArray(1, '\1').append(QByteArrayView(utf8).sliced(shared_.size()));
    return QByteArray(1, '\0').append(utf8);
}

QByteArrayView LaunchList::bytesLocked(std::uint32_t number) const {
    const Block& block = *blocks_[number / kBlockLinks];
    const std::uint32_t i = number % kBlockLinks;
    const std::uint32_t start = i == 0 ? 0 : block.ends[i - 1];
    return QByteArrayView(block.bytes.data() + start, qsizetype(block.ends[i] - start));
}

qsizetype LaunchList::findLocked(const QByteArray& encoded, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0 || bytesLocked(slot - 1) == encoded) return qsizetype(i);
    }
}

void LaunchList::growLocked() {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t slot : old) {
        if (slot == 0) continue;
        std::size_t i = hashOf(bytesLocked(slot - 1)) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

bool LaunchList::add(QStringView link) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (size_ == 0) shared_ = link.left(link.lastIndexOf(u'/') + 1).toUtf8();
        const QByteArray encoded = encodeLocked(link);
        const std::size_t hash = hashOf(encoded);
        // At most half full, so probes stay short and always meet a free slot.
        if (std::size_t(size_ + 1) * 2 > slots_.size()) growLocked();
        const qsizetype at = findLocked(encoded, hash);
        if (slots_[size_t(at)] != 0) return false;

        if (size_ % kBlockLinks == 0) {
            if (!blocks_.empty()) blocks_.back()->bytes.shrink_to_fit();
            blocks_.push_back(std::make_unique<Block>());
            blocks_.back()->ends.reserve(kBlockLinks);
        }
        Block& block = *blocks_.back();
        block.bytes.append(encoded.constData(), size_t(encoded.size()));
        block.ends.push_back(std::uint32_t(block.bytes.size()));
        slots_[size_t(at)] = std::uint32_t(++size_);  // the new link's number + 1
    }
    added_.notify_one();
    return true;
}

bool LaunchList::contains(QStringView link) const {
    return numberOf(link).has_value();
}

std::optional<qsizetype> LaunchList::numberOf(QStringView link) const {
    std::lock_guard lock(mutex_);
    if (slots_.empty()) return std::nullopt;
    const QByteArray encoded = encodeLocked(link);
    const std::uint32_t slot = slots_[size_t(findLocked(encoded, hashOf(encoded)))];
    if (slot == 0) return std::nullopt;
    return qsizetype(slot - 1);
}

qsizetype LaunchList::size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

std::optional<std::pair<int, QString>> LaunchList::take() {
    std::unique_lock lock(mutex_);
    added_.wait(lock, [this] { return taken_ < size_ || closed_; });
    if (taken_ >= size_) return std::nullopt;
    const auto number = std::uint32_t(taken_++);
    const QByteArrayView encoded = bytesLocked(number);
    const QByteArrayView rest = encoded.sliced(1);
    QString link = encoded[0] == '\1' ? QString::fromUtf8(shared_ + rest.toByteArray())
                                      : QString::fromUtf8(rest);
    // Nothing looks a taken link up once the walk is over: its block may go.
    if (closed_ && (number + 1) % kBlockLinks == 0) blocks_[number / kBlockLinks].reset();
    return std::pair{int(number), std::move(link)};
}

void LaunchList::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        slots_ = {};
        for (qsizetype n = 0; n + kBlockLinks <= taken_; n += kBlockLinks)
            blocks_[size_t(n / kBlockLinks)].reset();
    }
    added_.notify_all();
}

}  // namespace korvelin
