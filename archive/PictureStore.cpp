#include "archive/PictureStore.h"

#include <QFileInfo>

#include "archive/ArticlePictures.h"
#include "util/AtomicFile.h"
#include "util/Folder.h"

namespace korvelin {

Fetched<QString> PictureStore::keep(PageAccess& pages, const QString& address) {
    std::unique_lock lock(mutex_);
    // Not a structured binding: a lambda below captures the slot.
    const auto emplaced = slots_.try_emplace(address);
    const auto slot = emplaced.first;
    if (!emplaced.second) {
        answered_.wait(lock, [&] { return slot->second.done; });
        if (slot->second.error) return *slot->second.error;
        return pictureFileName(address);
    }
    lock.unlock();
    auto kept = download(pages, address, pictureFileName(address));
    lock.lock();
    slot->second.done = true;
    if (!kept) slot->second.error = kept.error();
    answered_.notify_all();
    return kept;
}

Fetched<QString> PictureStore::download(PageAccess& pages, const QString& address,
                                        const QString& name) {
    const QString path = folder_ + u'/' + name;
    if (const QFileInfo there(path); there.isFile() && there.size() > 0) return name;
    if (auto made = makeFolder(folder_); !made)
        return FetchError{FetchError::Kind::FileWrite, 0, made.error().reason()};
    std::optional<FetchError> fetchError;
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
    return FetchError{FetchError::Kind::FileWrite, 0, written.error().reason()};
}

}  // namespace korvelin
