/*
 * Joins a host, a user and a page number or id into the addresses of a blog's list, article, album
 * and picture pages, and cuts a full address down to its path. The functions keep no state and put
 * the parts in exactly as given.
 */
#include "page/ServiceAddress.h"

namespace korvelin::service {

namespace {
QString userBase(QStringView host, QStringView user) {
    return host.toString() + u'/' + user.toString();
}
}  // namespace

QString listPage(QStringView host, QStringView user, int page) {
    return userBase(host, user) + QStringLiteral("/blog/index/") + QString::number(page);
}

QString articlePage(QStringView host, QStringView user, QStringView id) {
    return userBase(host, user) + QStringLiteral("/blog/item/") + id.toString() +
           QStringLiteral(".html");
}

QString albumPage(QStringView host, QStringView user, int page) {
    return userBase(host, user) + QStringLiteral("/album/") + QLatin1String(kDefaultAlbumSegment) +
           QStringLiteral("/index/") + QString::number(page);
}

// A link no longer than the limit comes back whole.
QString pictureTail(QStringView link) {
    return (link.size() <= kPictureTailLength ? link : link.right(kPictureTailLength)).toString();
}

// Nothing is put between "item" and the tail, so the tail has to bring any separator itself.
QString pictureAddress(QStringView photoHost, QStringView user, QStringView tail) {
    return userBase(photoHost, user) + QStringLiteral("/pic/item") + tail.toString();
}

QString pagePath(QStringView address) {
    QStringView path = address;
    if (const qsizetype scheme = address.indexOf(u"://"); scheme >= 0) {
        // Starts past the scheme mark's own slashes: with the mark at 4, the search begins at 7.
        // Without a later slash the path is empty.
        const qsizetype slash = address.indexOf(u'/', scheme + 3);
        path = slash < 0 ? QStringView() : address.mid(slash);
    }
    // The query tells articles apart (item.html?id=N); only the fragment stays in the browser.
    if (const qsizetype end = path.indexOf(u'#'); end >= 0) path = path.left(end);
    return path.toString();
}

}  // namespace korvelin::service
