// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/PictureStore.h"

#include <QFileInfo>
#include <algorithm>
#include <latch>

#include "archive/ArticlePictures.h"
#include "util/AtomicFile.h"
#include "util/Folder.h"

namespace korvelin {

// Starts the workers that run the jobs keepAll() queues; a count of zero or less still gives one,
// since keepAll() would otherwise wait forever.
PictureStore::PictureStore(QString folder, int downloads, qsizetype maxPictures)
    : folder_(std::move(folder)), maxPictures_(maxPictures) {
    for (int i = 0; i < std::max(1, downloads); ++i)
        downloadSlots_.emplace_back([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(queueMutex_);
                    queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
                    // Awake with an empty queue means closing. Testing the queue rather than
                    // closing_ lets the jobs still queued run before the worker ends.
                    if (queue_.empty()) return;
                    job = std::move(queue_.front());
                    queue_.pop_front();
                }
                job();
            }
        });
}

PictureStore::~PictureStore() {
    {
        // Set under the queue's lock, so a worker about to sleep cannot miss both the flag and the
        // wake-up.
        std::lock_guard lock(queueMutex_);
        closing_ = true;
    }
    queued_.notify_all();
    downloadSlots_.clear();  // joins: every queued job is done first
}

// Answers in the order of the addresses, whichever download ends first, and an empty list returns
// at once. It must not be called from a queued job: with one worker, that job would wait for
// others that can never start.
std::vector<Expected<QString>> PictureStore::keepAll(PageAccess& pages,
                                                     const QStringList& addresses) {
    std::vector<std::optional<Expected<QString>>> done(size_t(addresses.size()));
    std::latch allDone(addresses.size());  // each job fills its own slot
    {
        std::lock_guard lock(queueMutex_);
        // The jobs hold references to this call's locals and arguments, which stay alive because
        // the call waits for the latch. Only the index is copied.
        for (qsizetype i = 0; i < addresses.size(); ++i)
            queue_.push_back([&, i] {
                done[size_t(i)] = keep(pages, addresses[i]);
                allDone.count_down();
            });
    }
    queued_.notify_all();
    allDone.wait();
    std::vector<Expected<QString>> results;
    results.reserve(done.size());
    for (auto& one : done) results.push_back(std::move(*one));
    return results;
}

Expected<QString> PictureStore::keep(PageAccess& pages, const QString& address) {
    std::unique_lock lock(mutex_);
    // The bound counts distinct addresses, failed ones included. With a bound of 2 and A and B
    // known, C is refused without getting a slot, while A is still answered.
    if (qsizetype(slots_.size()) >= maxPictures_ && !slots_.contains(address))
        return transferFailure(
            Failure::OverBound,
            QStringLiteral("over the run's bound of %1 picture addresses").arg(maxPictures_));
    // Not a structured binding: a lambda below captures the slot.
    const auto emplaced = slots_.try_emplace(address);
    const auto slot = emplaced.first;
    if (!emplaced.second) {
        answered_.wait(lock, [&] { return slot->second.done; });
        // A failure is kept for the whole run: later askers get the same error and no new request
        // is made.
        if (slot->second.error) return *slot->second.error;
        return pictureFileName(address);
    }
    // download() takes this same mutex, so holding it here would deadlock; it would also make the
    // downloads run one at a time.
    lock.unlock();
    auto kept = download(pages, address, pictureFileName(address));
    lock.lock();
    // The error is set before the lock is let go again, so a waiter never sees done without it.
    slot->second.done = true;
    if (!kept) slot->second.error = kept.error();
    answered_.notify_all();
    return kept;
}

bool PictureStore::missingAtFirstAsk(const QString& fileName) {
    std::lock_guard lock(mutex_);
    return missingNames_.contains(fileName);
}

Expected<QString> PictureStore::download(PageAccess& pages, const QString& address,
                                         const QString& name) {
    const QString path = folder_ + u'/' + name;
    // An empty file counts as missing and is replaced.
    if (isNonEmptyFile(path, Links::Follow)) return name;
    {
        // Before the file can appear: whoever sees it then sees this too.
        std::lock_guard lock(mutex_);
        missingNames_.insert(name);
    }
    if (auto made = makeFolder(folder_); !made)
        return transferFailure(Failure::FileWrite, made.error().reason());
    // Carries the original fetch error past the atomic write, whose own failure keeps only the
    // reason. Without it a failed request would be reported as a file write failure.
    std::optional<Failure> fetchError;
    auto written = writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            auto got = pages.downloadTo(address, fd);
            if (got) return Done{};
            fetchError = got.error();
            return Failure{got.error().reason()};
        },
        IfExists::Replace);
    if (written) return name;
    if (fetchError) return *fetchError;
    return transferFailure(Failure::FileWrite, written.error().reason());
}

}  // namespace korvelin
