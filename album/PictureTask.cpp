#include "album/PictureTask.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

#include "page/ServiceAddress.h"
#include "util/AtomicFile.h"

namespace korvelin {

bool tailStaysInside(const QString& tail) {
    static const QRegularExpression segments(QStringLiteral("[/\\\\]"));
    return !tail.split(segments).contains(QStringLiteral(".."));
}

TaskOutcome<std::monostate> TDownPic::Execute(PageAccess& pages, const QString& userName,
                                              const QString& picDir, bool refresh) const {
    const QString tail = service::pictureTail(url);
    const QString str1 = service::pictureAddress(pages.photoHost(), userName, tail);
    const int number = sum + 1;
    auto failed = [&](const QString& word, const QString& why) {
        return TaskOutcome<std::monostate>{
            false, QStringLiteral("%1 %2 %3 (%4)").arg(number).arg(word, str1, why)};
    };

    // Never fetched: whatever came back could not be written inside the pic folder.
    if (!tailStaysInside(tail))
        return failed(QStringLiteral("保存失败"),
                      QStringLiteral("文件名 %1 指向 pic 文件夹之外").arg(tail));
    // An empty file is no picture (older versions left one after a failed download).
    if (const QFileInfo kept(picDir + tail); !refresh && kept.isFile() && kept.size() > 0) {
        TaskOutcome<std::monostate> outcome{true,
                                            QStringLiteral("%1 已存在 %2").arg(number).arg(str1)};
        outcome.kept = true;
        return outcome;
    }
    // Streamed into the temporary file, so a large picture never sits in memory. A tail with a
    // slash inside names a sub-folder, which is never created: such a picture fails to write.
    std::optional<FetchError> fetchFailed;
    auto written = writeFileAtomically(
        picDir + tail,
        [&](int fd) -> Outcome {
            auto downloaded = pages.DownloadTo(str1, fd);
            if (downloaded) return Done{};
            fetchFailed = downloaded.error();
            return Failure(downloaded.error().reason());
        },
        IfExists::Replace);
    if (fetchFailed) {
        if (fetchFailed->kind == FetchError::Kind::Cancelled)
            return TaskOutcome<std::monostate>::stopped();
        return failed(QStringLiteral("下载失败"), fetchFailed->reason());
    }
    if (!written) return failed(QStringLiteral("保存失败"), written.error().reason());
    return {true, QString::number(number) + u' ' + str1, std::nullopt};
}

}  // namespace korvelin
