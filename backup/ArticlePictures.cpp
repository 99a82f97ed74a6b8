/*
 * Finds the pictures an article's HTML shows, downloads them into a folder and points the HTML at
 * the copies. A picture's file name is computed from its address alone, so the code that downloads
 * and the code that rewrites agree on it without passing names around. Threads that share a
 * PictureStore share its slots under one mutex, and an address is downloaded by the first caller
 * that asks for it.
 */
#include "backup/ArticlePictures.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "util/AtomicFile.h"
#include "util/Folder.h"

namespace korvelin {

namespace {

// The query is not part of the path: "/a/Photo.JPG?w=2" gives "jpg". An ending such as "jpg!small"
// fails the pattern and gives none, so the name stays plain.
QString extensionOf(const QUrl& url) {
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    const QString segment = url.path().section(u'/', -1);
    const qsizetype dot = segment.lastIndexOf(u'.');
    if (dot < 0) return {};
    const QString extension = segment.mid(dot + 1).toLower();
    return plain.match(extension).hasMatch() ? extension : QString();
}

}  // namespace

// The pattern must match what withKeptPictures() writes: the folder, 40 hex digits of SHA-1 and
// the extension extensionOf() allows.
bool isKeptPictureSource(QStringView value) {
    static const QRegularExpression kept(
        QStringLiteral("^pictures/[0-9a-f]{40}(\\.[a-z0-9]{1,8})?$"));
    return kept.match(value.toString()).hasMatch();
}

QList<WebPicture> webPictures(QStringView html, const QString& articleUrl) {
    const QUrl base(articleUrl);
    QList<WebPicture> pictures;
    for (const AttributeValue& source : attributeValues(html, u"img", u"src")) {
        if (source.value.isEmpty() || isKeptPictureSource(source.value)) continue;
        // Relative addresses are resolved against the article's; "data:" sources and the like drop
        // out at the scheme test below.
        const QUrl url = base.resolved(QUrl(source.value, QUrl::TolerantMode));
        const QString scheme = url.scheme().toLower();
        if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty()) continue;
        // Without the fragment, "a.png#1" and "a.png#2" are one address and one file. Repeats stay
        // in the list, as each place in the HTML needs its own rewrite.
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
    // The pictures must come from this same html, in ascending order: `at` marks the end of the
    // last value replaced. Pictures not kept are rewritten too, to their absolute address.
    for (const WebPicture& picture : pictures) {
        out += html.mid(at, picture.source.start - at);
        QString value = kept.contains(picture.address)
                            ? kPicturesFolder.toString() + u'/' + pictureFileName(picture.address)
                            : picture.address;
        // A literal "&" could start a reference when the page is read again.
        value.replace(u'&', QStringLiteral("&amp;"));
        out += u'"' + value + u'"';
        at = picture.source.start + picture.source.length;
    }
    out += html.mid(at);
    return out;
}

Fetched<QString> PictureStore::keep(PageAccess& pages, const QString& address) {
    std::unique_lock lock(mutex_);
    auto [slot, first] = slots_.try_emplace(address);
    if (!first) {
        // An error is remembered like a success: later callers get it back without a new request.
        answered_.wait(lock, [&] { return slot->second.done; });
        if (slot->second.error) return *slot->second.error;
        return pictureFileName(address);
    }
    // Unlocked while downloading, so that other addresses can proceed meanwhile.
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
    // An empty file does not count as a copy and is fetched again.
    if (const QFileInfo there(path); there.isFile() && there.size() > 0) return name;
    if (auto made = makeFolder(folder_); !made)
        return FetchError{FetchError::Kind::FileWrite, 0, made.error().reason()};
    // Carries the fetch error past the writer, whose Failure holds only the reason, so the caller
    // still sees its kind.
    std::optional<FetchError> fetchError;
    auto written = writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            auto got = pages.DownloadTo(address, fd);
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
