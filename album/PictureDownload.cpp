// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/PictureDownload.h"

#include <QFileInfo>
#include <optional>

#include "archive/DownloadedFile.h"
#include "service/ServiceAddress.h"
#include "util/RegularFile.h"

namespace korvelin {

TaskOutcome<std::monostate> downloadPicture(PageAccess& pages, const BackupFolder& folder,
                                            const QString& pictureLink, int launchIndex,
                                            bool refresh) {
    const QString tail = service::pictureTail(pictureLink);
    const QString pictureAddress =
        service::pictureAddress(pages.photoHost(), folder.userName(), tail);
    const int number = launchIndex + 1;
    auto failed = [&](const QString& word, const QString& why) {
        return TaskOutcome<std::monostate>{
            false, QStringLiteral("%1 %2 %3 (%4)").arg(number).arg(word, pictureAddress, why)};
    };

    // Never fetched: whatever came back could not be written inside the pic folder.
    const std::optional<QString> path = folder.albumPicture(tail);
    if (!path)
        return failed(QStringLiteral("保存失败"),
                      QStringLiteral("文件名 %1 指向 pic 文件夹之外").arg(tail));
    // An empty file is no picture (older versions left one after a failed download).
    if (!refresh && isNonEmptyFile(*path, Links::Follow)) {
        TaskOutcome<std::monostate> outcome{
            true, QStringLiteral("%1 已存在 %2").arg(number).arg(pictureAddress)};
        outcome.kept = true;
        return outcome;
    }
    // Streamed into the temporary file, so a large picture never sits in memory. A tail with a
    // slash inside names a sub-folder, which is never created: such a picture fails to write.
    if (const auto failure = downloadToFile(pages, pictureAddress, *path)) {
        if (!failure->fetching) return failed(QStringLiteral("保存失败"), failure->error.reason());
        if (failure->error.code() == Failure::Cancelled)
            return TaskOutcome<std::monostate>::stopped();
        return failed(QStringLiteral("下载失败"), failure->error.reason());
    }
    return {true, QString::number(number) + u' ' + pictureAddress, std::nullopt};
}

}  // namespace korvelin
