#include "run/LaunchList.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace korvelin {

namespace {

std::size_t hashOf(QByteArrayView bytes) {
    return std::hash<std::string_view>{}(std::string_view(bytes.data(), size_t(bytes.size())));
}

}  // namespace

QByteArrayView LaunchList::bytesLocked(std::uint32_t number) const {
    const std::uint64_t start = starts_[number];
    return QByteArrayView(bytes_.data() + start, qsizetype(starts_[number + 1] - start));
}

qsizetype LaunchList::findLocked(const QByteArray& utf8, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0 || bytesLocked(slot - 1) == utf8) return qsizetype(i);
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
    const QByteArray utf8 = link.toUtf8();
    const std::size_t hash = hashOf(utf8);
    {
        std::lock_guard lock(mutex_);
        // At most half full, so probes stay short and always meet a free slot.
        if (std::size_t(sizeLocked() + 1) * 2 > slots_.size()) growLocked();
        const qsizetype at = findLocked(utf8, hash);
        if (slots_[size_t(at)] != 0) return false;
        slots_[size_t(at)] = std::uint32_t(starts_.size());  // the new link's number + 1
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
        starts_.push_back(bytes_.size());
    }
    added_.notify_one();
    return true;
}

bool LaunchList::contains(QStringView link) const {
    const QByteArray utf8 = link.toUtf8();
    std::lock_guard lock(mutex_);
    return !slots_.empty() && slots_[size_t(findLocked(utf8, hashOf(utf8)))] != 0;
}

qsizetype LaunchList::size() const {
    std::lock_guard lock(mutex_);
    return sizeLocked();
}

qsizetype LaunchList::sizeLocked() const {
    return qsizetype(starts_.size()) - 1;
}

std::optional<std::pair<int, QString>> LaunchList::take() {
    std::unique_lock lock(mutex_);
    added_.wait(lock, [this] { return taken_ < sizeLocked() || closed_; });
    if (taken_ >= sizeLocked()) return std::nullopt;
    const int number = int(taken_++);
    return std::pair{number, QString::fromUtf8(bytesLocked(std::uint32_t(number)))};
}

void LaunchList::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    added_.notify_all();
}

}  // namespace korvelin
