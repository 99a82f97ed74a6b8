// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/PictureStore.h"

#include <QFileInfo>

#include "archive/ArticlePictures.h"
#include "fetch/DownloadToFile.h"
#include "http/TransferFailure.h"
#include "util/Folder.h"
#include "util/RegularFile.h"

namespace korvelin {

// Keeps pictures as files in one folder, asking for each address once, however many callers want
// it at the same time. keepAll() spreads a list over jobs, keep() lets the first caller of an
// address download while later ones wait for its outcome, and download() skips a file already
// there. The slots and the missing names are shared under mutex_, which is not held during a
// transfer.
PictureStore::PictureStore(QString folder, SideBySide* sideBySide, qsizetype maxPictures)
    : folder_(std::move(folder)), sideBySide_(sideBySide), maxPictures_(maxPictures) {}

std::vector<Expected<QString>> PictureStore::keepAll(PageAccess& pages,
                                                     const QStringList& addresses) {
    std::vector<std::optional<Expected<QString>>> done(size_t(addresses.size()));
    // The jobs refer to locals of this call, so all must have finished before it returns; i is
    // copied because the loop changes it.
    std::vector<std::function<void()>> jobs;  // each fills its own slot
    jobs.reserve(done.size());
    for (qsizetype i = 0; i < addresses.size(); ++i)
        jobs.push_back([&, i] { done[size_t(i)] = keep(pages, addresses[i]); });
    if (sideBySide_)
        sideBySide_->runAll(std::move(jobs));
    else
        for (const auto& job : jobs) job();
    std::vector<Expected<QString>> results;
    results.reserve(done.size());
    // Results keep the order of the addresses, whichever job ended first.
    for (auto& one : done) results.push_back(std::move(*one));
    return results;
}

Expected<QString> PictureStore::keep(PageAccess& pages, const QString& address) {
    std::unique_lock lock(mutex_);
    // A known address still gets its answer once the bound is reached; a new one is refused
    // without taking a slot.
    if (qsizetype(slots_.size()) >= maxPictures_ && !slots_.contains(address))
        return transferFailure(
            Failure::OverBound,
            QStringLiteral("over the run's bound of %1 picture addresses").arg(maxPictures_));
    // Not a structured binding: a lambda below captures the slot.
    const auto emplaced = slots_.try_emplace(address);
    const auto slot = emplaced.first;
    if (!emplaced.second) {
        answered_.wait(lock, [&] { return slot->second.done; });
        // A failure is remembered too: later callers get it without another try.
        if (slot->second.error) return *slot->second.error;
        return pictureFileName(address);
    }
    // Released because download() locks mutex_ itself, and so that other addresses can go on
    // meanwhile.
    lock.unlock();
    auto kept = download(pages, address, pictureFileName(address));
    lock.lock();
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
    // A non-empty file counts as kept, with no request made; an empty one is fetched again.
    if (isNonEmptyFile(path, Links::Follow)) return name;
    {
        // Before the file can appear: whoever sees it then sees this too.
        std::lock_guard lock(mutex_);
        missingNames_.insert(name);
    }
    if (auto made = makeFolder(folder_); !made)
        return transferFailure(Failure::FileWrite, made.error().reason());
    if (Outcome downloaded = downloadToFile(pages, address, path); !downloaded)
        return downloaded.error();
    return name;
}

}  // namespace korvelin
