/*
 * Builds a standalone HTML page from an article's title and body and writes it under a file name
 * made from the title. SaveHTML joins the steps: the stem gives the path, the page bytes the
 * content, and the completeness check tells a whole page already there from a cut one. That check
 * looks for the closing bytes the page builder writes, so the two must change together.
 */
#include "backup/ArticlePage.h"

#include <QFile>

#include "util/AtomicFile.h"

namespace korvelin {

QString fileNameStem(QStringView numberedTitle) {
    QString stem = numberedTitle.toString();
    for (QChar gone : {u'*', u'/', u'\\', u':', u'?', u'"'}) stem.remove(gone);
    stem.replace(u'<', u'(');
    stem.replace(u'>', u')');
    stem.remove(u'|');
    stem.replace(u'#', QStringLiteral("Sharp"));
    stem.remove(QChar(0));

    // Measured after the replacements, since each "#" grows from one byte to five. The limit is
    // 250 bytes, not characters: of 84 three-byte characters (252 bytes) the first 83 stay, 249
    // bytes.
    constexpr int kRoom = kMaxFileNameBytes - 5;  // ".html"
    if (stem.toUtf8().size() > kRoom) {
        qsizetype bytes = 0;
        qsizetype keep = 0;
        while (keep < stem.size()) {
            // A surrogate pair is measured and kept as one, so the cut never splits it.
            const qsizetype width = stem[keep].isHighSurrogate() && keep + 1 < stem.size() ? 2 : 1;
            const qsizetype size = stem.mid(keep, width).toUtf8().size();
            if (bytes + size > kRoom) break;
            bytes += size;
            keep += width;
        }
        stem.truncate(keep);
    }
    return stem;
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
    QFile file(path);
    // A file under 18 bytes cannot hold the closing tags, and the seek below would get a negative
    // offset.
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEndSize) return false;
    return file.seek(file.size() - kEndSize) && file.read(kEndSize) == kEnd;
}

Expected<SavedPage> SaveHTML(const QString& content, const QString& title, const QString& htmlDir) {
    const QString stem = fileNameStem(title);
    const QString path = htmlDir + u'/' + stem + QStringLiteral(".html");
    auto written = writeFileAtomically(path, articlePageBytes(title, content), IfExists::Keep,
                                       isCompleteArticlePage);
    if (!written) return written.error();
    return SavedPage{stem, written->existed};
}

}  // namespace korvelin
