// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvelin {

// Byte strings kept one after another in chunks of a mebibyte that never move: a run's 100,000
// links or saved articles take little more memory than their bytes. Strings in blocks of their
// own, on the worker threads' heaps between the pages those threads fetch and free, pinned far
// more memory than their size. Not thread-safe: the owner locks.
class CompactStrings {
public:
    // Where a string stands.
    struct Ref {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
    };

    Ref add(QByteArrayView bytes);
    // The string at `ref`, valid until its chunk is let go.
    QByteArrayView at(Ref ref) const;
    // Lets go of every chunk before the one `ref` stands in: none of their strings is read again.
    void releaseBefore(Ref ref);
    void clear();

private:
    static constexpr std::size_t kChunk = 1 << 20;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::size_t> sizes_;
    std::size_t used_ = 0;        // in the last chunk
    std::uint32_t released_ = 0;  // chunks let go of, from the first
};

}  // namespace korvelin
