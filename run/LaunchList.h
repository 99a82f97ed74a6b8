#pragma once

#include <QString>
#include <QStringView>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace korvelin {

// The links one run launches, each once, in launch order: the walk adds, the workers take.
// Kept compactly for blogs of 100,000 articles and more: the UTF-8 bytes of all links in one
// buffer and an open-addressing index of link numbers over it. A lookup compares the links
// themselves, so two different links are never taken for one. Thread-safe.
class LaunchList {
public:
    // Adds the link unless this run has it already; true when it is new. Its zero-based launch
    // number is the size before the call.
    bool add(QStringView link);
    bool contains(QStringView link) const;
    qsizetype size() const;

    // The next link not taken yet, with its launch number. Waits while links may still come;
    // nullopt once closed and every link is taken.
    std::optional<std::pair<int, QString>> take();
    // No link follows; workers drain what is there and end.
    void close();

private:
    qsizetype sizeLocked() const;
    qsizetype findLocked(const QByteArray& utf8, std::size_t hash) const;  // slot index
    void growLocked();
    QByteArrayView bytesLocked(std::uint32_t number) const;

    mutable std::mutex mutex_;
    std::condition_variable added_;
    std::vector<char> bytes_;               // every link's UTF-8, one after another
    std::vector<std::uint64_t> starts_{0};  // link n is bytes_[starts_[n], starts_[n + 1])
    std::vector<std::uint32_t> slots_;      // link number + 1; 0 is a free slot
    qsizetype taken_ = 0;
    bool closed_ = false;
};

}  // namespace korvelin
