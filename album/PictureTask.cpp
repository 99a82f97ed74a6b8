#include "album/PictureTask.h"

#include <QRegularExpression>

#include "util/AtomicFile.h"

namespace korvelin {

namespace {
constexpr qsizetype kTailLength = 29;
}

QString pictureTail(const QString& url) {
    return url.size() <= kTailLength ? url : url.right(kTailLength);
}

QString pictureAddress(const QString& photoHost, const QString& userName, const QString& tail) {
    return photoHost + u'/' + userName + QStringLiteral("/pic/item") + tail;
}

bool tailStaysInside(const QString& tail) {
    static const QRegularExpression segments(QStringLiteral("[/\\\\]"));
    const QStringList parts = tail.split(segments);
    return !parts.contains(QStringLiteral(".."));
}

void TDownPic::Execute() {
    const QString tail = pictureTail(url);
    const QString str1 = pictureAddress(env_.pages.photoHost(), env_.userName, tail);
    const int number = sum + 1;
    QString line = QString::number(number) + u' ' + str1;
    bool ok = false;
    bool cancelled = env_.cancelled;

    if (cancelled) {
    } else if (!tailStaysInside(tail)) {
        // Never fetched: whatever came back could not be written inside the pic folder.
        line = QStringLiteral("%1 保存失败 %2 (文件名 %3 指向 pic 文件夹之外)")
                   .arg(number)
                   .arg(str1, tail);
    } else if (auto bytes = env_.pages.GetBytes(str1); !bytes) {
        cancelled = bytes.error().kind == FetchError::Kind::Cancelled;
        line = QStringLiteral("%1 下载失败 %2 (%3)").arg(number).arg(str1, bytes.error().reason());
    } else {
        // A tail with a slash inside names a sub-folder, which is never created: such a
        // picture fails to write.
        auto written = writeFileAtomically(env_.picDir + tail, bytes.value(), IfExists::Replace);
        if (written)
            ok = true;
        else
            line =
                QStringLiteral("%1 保存失败 %2 (%3)").arg(number).arg(str1, written.error().reason);
    }

    env_.tracker.finish(ok);
    if (cancelled) return;
    const auto counts = env_.tracker.counts();
    env_.sink.progress({env_.tracker.launched, counts.finished, counts.failed, env_.walking,
                        env_.pages.pausing()});
    env_.sink.log(line);
}

}  // namespace korvelin
