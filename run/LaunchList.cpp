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

// With a first link a/b/1, the shared part is a/b/: a/b/2 becomes flag 1 and "2", while c/2
// becomes flag 0 and the whole link. A link gets the same bytes each time, so comparing encodings
// compares links.
QByteArray LaunchList::encodeLocked(QStringView link) const {
    const QByteArray utf8 = link.toUtf8();
    if (!shared_.isEmpty() && utf8.startsWith(shared_))
        return QByteArray(1, '\1').append(QByteArrayView(utf8).sliced(shared_.size()));
    return QByteArray(1, '\0').append(utf8);
}

QByteArrayView LaunchList::bytesLocked(std::uint32_t number) const {
    return strings_.at(links_[number]);
}

qsizetype LaunchList::findLocked(const QByteArray& encoded, std::size_t hash) const {
    // Works as a remainder because the slot count is a power of two, 1024 doubled as needed. An
    // empty table would make the mask wrap, so callers rule that out first.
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
        // The links in the old table all differ, so the first free slot will do without comparing
        // them. Positions depend on the mask, hence the new probe for each.
        std::size_t i = hashOf(bytesLocked(slot - 1)) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

bool LaunchList::add(QStringView link) {
    {
        std::lock_guard lock(mutex_);
        // After close() the index is gone, and a repeated link could no longer be told from a new
        // one.
        if (closed_) return false;
        // Fixed by the first link, before anything is encoded; changing it later would spoil the
        // links already stored. A link without a slash gives an empty part, and then all links are
        // stored whole.
        if (size_ == 0) shared_ = link.left(link.lastIndexOf(u'/') + 1).toUtf8();
        const QByteArray encoded = encodeLocked(link);
        const std::size_t hash = hashOf(encoded);
        // At most half full, so probes stay short and always meet a free slot.
        if (std::size_t(size_ + 1) * 2 > slots_.size()) growLocked();
        // Looked up after any growth, which moves the entries. The 513th link asks for 1026 places
        // of 1024, so the table doubles to 2048 first.
        const qsizetype at = findLocked(encoded, hash);
        if (slots_[size_t(at)] != 0) return false;

        links_.push_back(strings_.add(encoded));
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
    // True before the first link and again after close(), when even a listed link is reported as
    // not there.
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
    // Decoded into a string of its own before the release below, since the view points into
    // strings_.
    QString link = encoded[0] == '\1' ? QString::fromUtf8(shared_ + rest.toByteArray())
                                      : QString::fromUtf8(rest);
    // Nothing looks a taken link up once the walk is over: the chunks before it may go.
    if (closed_) strings_.releaseBefore(links_[number]);
    return std::pair{int(number), std::move(link)};
}

void LaunchList::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        slots_ = {};
        // Links not taken yet must stay readable for the workers still draining the list.
        if (taken_ < size_)
            strings_.releaseBefore(links_[size_t(taken_)]);
        else
            strings_.clear();
    }
    added_.notify_all();
}

}  // namespace korvelin
