// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/CompactStrings.h"

#include <algorithm>
#include <cstring>

namespace korvelin {

// Each string: its length, then its bytes.
CompactStrings::Ref CompactStrings::add(QByteArrayView bytes) {
    const auto length = std::uint32_t(bytes.size());
    const std::size_t size = sizeof length + std::size_t(bytes.size());
    // The empty list is tested first because sizes_.back() needs an element. A string is never
    // split, so the room left in the old chunk stays unused.
    if (chunks_.empty() || used_ + size > sizes_.back()) {
        // A string too long for a standard chunk gets one of exactly its size: 2,000,000 bytes
        // make a chunk of 2,000,004.
        const std::size_t chunk = std::max(kChunk, size);
        // Not zeroed: pages not yet written to take no memory.
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunk));
        sizes_.push_back(chunk);
        used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    std::memcpy(at, &length, sizeof length);
    if (!bytes.isEmpty()) std::memcpy(at + sizeof length, bytes.data(), std::size_t(bytes.size()));
    const Ref ref{std::uint32_t(chunks_.size() - 1), std::uint32_t(used_)};
    used_ += size;
    return ref;
}

QByteArrayView CompactStrings::at(Ref ref) const {
    const char* start = chunks_[ref.chunk].get() + ref.offset;
    std::uint32_t length = 0;
    // Copied out, not read through a cast pointer: after a 3-byte string the next length starts at
    // offset 7, unaligned.
    std::memcpy(&length, start, sizeof length);
    return QByteArrayView(start + sizeof length, qsizetype(length));
}

void CompactStrings::releaseBefore(Ref ref) {
    // The emptied slots stay in the vector, so the chunk numbers in later Refs still hold.
    for (; released_ < ref.chunk && released_ < chunks_.size(); ++released_)
        chunks_[released_].reset();
}

void CompactStrings::clear() {
    chunks_.clear();
    sizes_.clear();
    used_ = 0;
    released_ = 0;
}

}  // namespace korvelin
