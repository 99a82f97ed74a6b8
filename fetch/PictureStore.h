// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "service/PageAccess.h"
#include "util/SideBySide.h"

namespace korvelin {

// The pictures of one run in {user}/html/pictures. Each address is fetched at most once per
// run, by whichever article asks first; an article asking while that download is under way
// waits for its answer. A file there already was written whole by an earlier run and is used
// without a request. Downloads stream to a temporary file that is renamed into place, so a
// picture file is whole or absent.
//
// keepAll() hands the pictures of an article to the run's download slots (see SideBySide): an
// article of a thousand pictures fetches them side by side, and the run's pacing and refusal
// apply to each request as to any other.
class PictureStore {
public:
    // At most `maxPictures` different addresses are requested in the run; further ones are
    // refused (Failure::OverBound) without a request. Without `sideBySide`, keepAll() fetches one
    // picture after another.
    explicit PictureStore(QString folder, SideBySide* sideBySide = nullptr,
                          qsizetype maxPictures = std::numeric_limits<qsizetype>::max());
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    const QString& folder() const { return folder_; }
    // The picture's file name in the folder once it is there; why not, otherwise.
    Expected<QString> keep(PageAccess& pages, const QString& address);
    // keep() for every address at once, side by side; the outcomes in the same order.
    std::vector<Expected<QString>> keepAll(PageAccess& pages, const QStringList& addresses);
    // Whether the file of that name was missing when this run first asked for its picture,
    // whatever came of the download: this run's copy is no older one.
    bool missingAtFirstAsk(const QString& fileName);

private:
    Expected<QString> download(PageAccess& pages, const QString& address, const QString& name);

    struct Slot {
        bool done = false;
        std::optional<Failure> error;
    };
    const QString folder_;
    SideBySide* const sideBySide_;
    const qsizetype maxPictures_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::map<QString, Slot> slots_;
    std::set<QString> missingNames_;  // under mutex_
};

}  // namespace korvelin
