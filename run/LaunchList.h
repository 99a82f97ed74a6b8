// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "util/CompactStrings.h"

namespace korvelin {

// The links one run launches, each once, in launch order: the walk adds, the workers take.
// Kept compactly for blogs of 100,000 articles and more: the links' UTF-8, less the folder part
// they share with the first link, in CompactStrings, and an open-addressing index of link
// numbers over them. A lookup compares the links themselves, so two different links are never
// taken for one. Once the walk has closed the list, the index and every chunk already taken
// are let go. Thread-safe.
class LaunchList {
public:
    // Adds the link unless this run has it already; true when it is new. Its zero-based launch
    // number is the size before the call. Not after close().
    bool add(QStringView link);
    bool contains(QStringView link) const;
    // The link's zero-based number in the list; nothing when it is not there.
    std::optional<qsizetype> numberOf(QStringView link) const;
    qsizetype size() const;

    // The next link not taken yet, with its launch number. Waits while links may still come;
    // nullopt once closed and every link is taken.
    std::optional<std::pair<int, QString>> take();
    // No link follows; workers drain what is there and end.
    void close();

private:
    qsizetype sizeLocked() const { return size_; }
    // A flag byte, then the link's UTF-8 with the shared folder part left out when it has it.
    QByteArray encodeLocked(QStringView link) const;
    QByteArrayView bytesLocked(std::uint32_t number) const;
    qsizetype findLocked(const QByteArray& encoded, std::size_t hash) const;  // slot index
    void growLocked();

    mutable std::mutex mutex_;
    std::condition_variable added_;
    QByteArray shared_;  // the first link up to its last "/"
    CompactStrings strings_;
    std::vector<CompactStrings::Ref> links_;  // where each link stands in strings_, by number
    std::vector<std::uint32_t> slots_;        // link number + 1; 0 is a free slot
    qsizetype size_ = 0;
    qsizetype taken_ = 0;
    bool closed_ = false;
};

}  // namespace korvelin
