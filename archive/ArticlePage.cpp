#include "archive/ArticlePage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "util/AtomicFile.h"
#include "util/RegularFile.h"

namespace korvelin {

namespace {

constexpr int kStemRoom = kMaxFileNameBytes - 5;  // ".html"

// Cuts text at a character boundary so that its UTF-8 form takes at most `room` bytes.
QString cutToBytes(QString text, qsizetype room) {
    if (text.toUtf8().size() <= room) return text;
    qsizetype bytes = 0;
    qsizetype keep = 0;
    while (keep < text.size()) {
        const qsizetype width = text[keep].isHighSurrogate() && keep + 1 < text.size() ? 2 : 1;
        const qsizetype size = text.mid(keep, width).toUtf8().size();
        if (bytes + size > room) break;
        bytes += size;
        keep += width;
    }
    text.truncate(keep);
    return text;
}

// Whether the file at `path` holds exactly `bytes`; false when it cannot be read.
bool holds(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).size() != bytes.size()) return false;
    const auto read = readRegularFile(path, Links::Refuse, bytes.size() + 1);
    return read && *read == bytes;
}

// Enough for a title that every article of a diary carries, run after run.
constexpr int kMaxNames = 100000;

}  // namespace

QString fileNameStem(QStringView numberedTitle) {
    QString stem = numberedTitle.toString();
    for (QChar gone : {u'*', u'/', u'\\', u':', u'?', u'"'}) stem.remove(gone);
    stem.replace(u'<', u'(');
    stem.replace(u'>', u')');
    stem.remove(u'|');
    stem.replace(u'#', QStringLiteral("Sharp"));
    stem.remove(QChar(0));
    return cutToBytes(stem, kStemRoom);
}

QString numberedStem(const QString& stem, int k) {
    if (k <= 1) return stem;
    const QString suffix = QStringLiteral(" (%1)").arg(k);
    return cutToBytes(stem, kStemRoom - suffix.size()) + suffix;
}

QByteArray articlePageBytes(QStringView title, QStringView body) {
    QByteArray page;
    page.reserve(body.size() * 3 + 512);
    page +=
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
        "<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
        "<title>";
    page += title.toUtf8();
    page += "</title>\r\n</head>\r\n<body>\r\n";
    page += body.toUtf8();
    page += "\r\n</body>\r\n</html>";
    return page;
}

bool isCompleteArticlePage(const QString& path) {
    static constexpr char kEnd[] = "\r\n</body>\r\n</html>";
    constexpr qsizetype kEndSize = sizeof(kEnd) - 1;
    // Never waits on a FIFO in a page's place: that is not a complete page, and is replaced.
    const auto file = openRegularFile(path, O_RDONLY);
    struct stat st {};
    if (!file || ::fstat(file->get(), &st) != 0 || st.st_size < kEndSize) return false;
    QByteArray end(kEndSize, '\0');
    return ::pread(file->get(), end.data(), kEndSize, st.st_size - kEndSize) == kEndSize &&
           end == kEnd;
}

bool isCompletePage(const QByteArray& page) {
    return page.endsWith("\r\n</body>\r\n</html>");
}

QString titleOfPage(const QByteArray& page) {
    const qsizetype start = page.indexOf("<title>");
    if (start < 0) return {};
    const qsizetype end = page.indexOf("</title>", start + 7);
    if (end < 0) return {};
    return QString::fromUtf8(page.mid(start + 7, end - start - 7));
}

Expected<SavedPage> writeArticlePage(const QString& content, const QString& title,
                                     const QString& htmlDir) {
    const QString stem = fileNameStem(title);
    const QByteArray page = articlePageBytes(title, content);
    for (int k = 1; k <= kMaxNames; ++k) {
        const QString name = numberedStem(stem, k);
        const QString path = htmlDir + u'/' + name + QStringLiteral(".html");
        if (holds(path, page)) return SavedPage{name, true};
        if (QFileInfo::exists(path) && isCompleteArticlePage(path)) continue;
        // An incomplete page (cut by a crash) is written again. Another writer may take the name
        // between the look and the rename: the rename never replaces a complete page, and the
        // name is looked at again.
        auto written = writeFileAtomically(path, page, IfExists::Keep, isCompleteArticlePage);
        if (!written) return written.error();
        if (!written->existed) return SavedPage{name, false};
        if (holds(path, page)) return SavedPage{name, true};
    }
    return Failure{QStringLiteral("%1/%2.html: no free file name").arg(htmlDir, stem)};
}

}  // namespace korvelin
