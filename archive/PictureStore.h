#pragma once

#include <QString>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "page/PageAccess.h"

namespace korvelin {

// The pictures of one run in {user}/html/pictures. Each address is fetched at most once per
// run, by whichever article asks first; an article asking while that download is under way
// waits for its answer. A file there already was written whole by an earlier run and is used
// without a request. Downloads stream to a temporary file that is renamed into place, so a
// picture file is whole or absent.
class PictureStore {
public:
    explicit PictureStore(QString folder) : folder_(std::move(folder)) {}

    const QString& folder() const { return folder_; }
    // The picture's file name in the folder once it is there; why not, otherwise.
    Fetched<QString> keep(PageAccess& pages, const QString& address);

private:
    Fetched<QString> download(PageAccess& pages, const QString& address, const QString& name);

    struct Slot {
        bool done = false;
        std::optional<FetchError> error;
    };
    const QString folder_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::map<QString, Slot> slots_;
};

}  // namespace korvelin
