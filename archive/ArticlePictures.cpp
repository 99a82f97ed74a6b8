// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArticlePictures.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include "archive/BackupFolder.h"

namespace korvelin {

namespace {

// Finds the pictures an article shows, names their local files and rewrites the article to point
// at them. webPictures() yields each source's position and absolute address; that address is both
// what is looked up in `kept` and what pictureFileName() hashes, so it must reach
// withKeptPictures() unchanged. keptPictureFiles() reads the rewritten sources back.
QString extensionOf(const QUrl& url) {
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    const QString segment = url.path().section(u'/', -1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    if (dot < 0) return {};
    const QString extension = segment.mid(dot + 1).toLower();
    // "/a/Photo.JPG" gives "jpg"; "/a/x.php_1" gives none, because of the underscore.
    return plain.match(extension).hasMatch() ? extension : QString();
}

}  // namespace

bool isKeptPictureSource(QStringView value) {
    // Matches the names pictureFileName() makes, 40 hex digits and an optional extension; change
    // both together, or kept pictures would be taken for web ones.
    static const QRegularExpression kept(
        QStringLiteral("^pictures/[0-9a-f]{40}(\\.[a-z0-9]{1,8})?$"));
    return kept.match(value.toString()).hasMatch();
}

QList<WebPicture> webPictures(QStringView html, const QString& articleUrl) {
    const QUrl base(articleUrl);
    QList<WebPicture> pictures;
    for (const AttributeValue& source : attributeValues(html, u"img", u"src")) {
        if (source.value.isEmpty() || isKeptPictureSource(source.value)) continue;
        const QUrl url = base.resolved(QUrl(source.value, QUrl::TolerantMode));
        const QString scheme = url.scheme().toLower();
        if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty()) continue;
        // Without the fragment, "a.jpg#1" and "a.jpg#2" share one address and so one file.
        pictures.append({source, url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded)});
    }
    return pictures;
}

QStringList keptPictureFiles(QStringView html) {
    QStringList files;
    for (const AttributeValue& source : attributeValues(html, u"img", u"src"))
        if (isKeptPictureSource(source.value)) files.append(source.value);
    return files;
}

QString pictureFileName(const QString& address) {
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString extension = extensionOf(QUrl(address));
    return extension.isEmpty() ? hash : hash + u'.' + extension;
}

QString withKeptPictures(QStringView html, const QList<WebPicture>& pictures,
                         const QSet<QString>& kept) {
    QString out;
    out.reserve(html.size() + pictures.size() * 64);
    qsizetype at = 0;
    for (const WebPicture& picture : pictures) {
        // Positions count from the start of html, so the pictures must be in text order and come
        // from this same text.
        out += html.mid(at, picture.source.start - at);
        QString value = kept.contains(picture.address) ? BackupFolder::picturesFolderName() + u'/' +
                                                             pictureFileName(picture.address)
                                                       : picture.address;
        // A literal "&" could start a reference when the page is read again.
        value.replace(u'&', QStringLiteral("&amp;"));
        // The quotes are added here, so the span replaced has to include any the old value had.
        out += u'"' + value + u'"';
        at = picture.source.start + picture.source.length;
    }
    out += html.mid(at);
    return out;
}

}  // namespace korvelin
