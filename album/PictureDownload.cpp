// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/PictureDownload.h"

#include <QFileInfo>
#include <optional>

#include "fetch/DownloadToFile.h"
#include "service/ServiceAddress.h"
#include "util/RegularFile.h"
#include "words/ArticleLines.h"

namespace korvelin {

TaskResult<> downloadPicture(PageAccess& pages, const BackupFolder& folder,
                             const QString& pictureLink, int launchIndex, bool refresh) {
    const QString tail = service::pictureTail(pictureLink);
    const QString pictureAddress =
        service::pictureAddress(pages.photoHost(), folder.userName(), tail);
    const int number = launchIndex + 1;
    auto failed = [&](QString line) { return TaskResult<>::failed(std::move(line)); };

    // Never fetched: whatever came back could not be written inside the pic folder.
    const std::optional<QString> path = folder.albumPicture(tail);
    if (!path)
        return failed(words::saveFailed(number, pictureAddress, words::pictureNameOutside(tail)));
    // An empty file is no picture (older versions left one after a failed download).
    if (!refresh && isNonEmptyFile(*path, Links::Follow))
        return TaskResult<>::kept(words::alreadyThere(number, pictureAddress));
    // Streamed into the temporary file, so a large picture never sits in memory. A tail with a
    // slash inside names a sub-folder, which is never created: such a picture fails to write.
    if (Outcome downloaded = downloadToFile(pages, pictureAddress, *path); !downloaded) {
        const Failure& failure = downloaded.error();
        if (failure.code() == Failure::FileWrite)
            return failed(words::saveFailed(number, pictureAddress, failure.reason()));
        if (failure.code() == Failure::Cancelled) return TaskResult<>::stopped();
        return failed(words::downloadFailed(number, pictureAddress, failure.reason()));
    }
    return TaskResult<>::saved(QString::number(number) + u' ' + pictureAddress);
}

}  // namespace korvelin
