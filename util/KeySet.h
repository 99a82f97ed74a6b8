// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvelin {

// A set of keys fixed up front, held as their 64-bit hashes, sorted: eight bytes and a bit a key,
// for sets as large as every blog of a service. Two keys whose hashes agree count as one; a set
// that only picks what to keep of a file errs toward keeping a little more.
class KeySet {
public:
    // A key's hash: of its UTF-8 bytes, so that a key read as bytes hashes alike.
    static std::uint64_t hashOf(QByteArrayView utf8) {
        return qHashBits(utf8.data(), size_t(utf8.size()), 0);
    }
    static std::uint64_t hashOf(QStringView key) { return hashOf(key.toUtf8()); }

    void add(const std::vector<std::uint64_t>& more) {
        keys_.insert(keys_.end(), more.begin(), more.end());
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
        taken_.assign(keys_.size(), false);
    }
    bool contains(std::uint64_t hash) const { return at(hash) >= 0; }
    // Whether the key is in the set and not taken yet.
    bool open(std::uint64_t hash) const {
        const std::ptrdiff_t i = at(hash);
        return i >= 0 && !taken_[size_t(i)];
    }
    void take(std::uint64_t hash) {
        if (const std::ptrdiff_t i = at(hash); i >= 0) taken_[size_t(i)] = true;
    }

private:
    std::ptrdiff_t at(std::uint64_t hash) const {
        const auto it = std::lower_bound(keys_.begin(), keys_.end(), hash);
        return it != keys_.end() && *it == hash ? it - keys_.begin() : -1;
    }
    std::vector<std::uint64_t> keys_;
    std::vector<bool> taken_;
};

}  // namespace korvelin
