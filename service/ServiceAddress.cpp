// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServiceAddress.h"

#include <QByteArray>
#include <QUrl>

#include "service/Gbk.h"

namespace korvelin::service {

namespace {
// Builds the service's list, article, album and picture addresses, and reads hosts, paths and user
// names back out of addresses. The functions keep no state and can be called in any order. The
// builders insert the user as given, without encoding it, whereas userOfArticle and blogOfAddress
// return it decoded, so a name does not pass from one to the other in the same form when it was
// percent-encoded.
QString joined(QStringView head, QStringView tail) {
    QString out;
    out.reserve(head.size() + tail.size());
    return out.append(head).append(tail);
}

// Whether the link begins with a scheme ("javascript:", "http:"…), before any path.
bool hasScheme(QStringView link) {
    const qsizetype colon = link.indexOf(u':');
    // A colon at the start names no scheme. One after a slash, as in "a/b:c", fails in the loop
    // below, so such a link stays a relative path.
    if (colon <= 0 || !link.front().isLetter() || link.front().unicode() > 0x7f) return false;
    for (QChar c : link.left(colon)) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
        if (!ok) return false;
    }
    return true;
}

// A name percent-encoded in an address, as typed: UTF-8, else GBK.
QString decodedSegment(const QString& segment) {
    if (!segment.contains(u'%')) return segment;
    // "%C4%E3" becomes the bytes C4 E3, which are not valid UTF-8 and so are read as GBK.
    return decodeUtf8OrGbk(QByteArray::fromPercentEncoding(segment.toUtf8()));
}

bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"http" || url.scheme() == u"https");
}

// Whether the address's authority, between "//" and the path, holds an "@".
bool hasUserPart(QStringView address) {
    const qsizetype start = address.indexOf(u"//");
    if (start < 0) return false;
    QStringView authority = address.sliced(start + 2);
    // Cuts at whichever delimiter comes first, so that an "@" in the path, query or fragment does
    // not count as a user part.
    for (const char16_t end : {u'/', u'?', u'#'})
        if (const qsizetype at = authority.indexOf(QChar(end)); at >= 0)
            authority = authority.first(at);
    return authority.contains(u'@');
}

// The host brings its own scheme and must not end in a slash, or the address would get two.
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

QString pictureTail(QStringView link) {
    return (link.size() <= kPictureTailLength ? link : link.right(kPictureTailLength)).toString();
}

// The tail follows "/pic/item" with nothing in between, so it must bring any separator it needs.
QString pictureAddress(QStringView photoHost, QStringView user, QStringView tail) {
    return userBase(photoHost, user) + QStringLiteral("/pic/item") + tail.toString();
}

QString pagePath(QStringView address) {
    QStringView path = address;
    if (const qsizetype scheme = address.indexOf(u"://"); scheme >= 0) {
        // Searching from scheme + 3 steps over the slashes of "://". An address with no slash
        // after its host gives an empty path, even if it has a query.
        const qsizetype slash = address.indexOf(u'/', scheme + 3);
        path = slash < 0 ? QStringView() : address.mid(slash);
    }
    // The query tells articles apart (item.html?id=N); only the fragment stays in the browser.
    if (const qsizetype end = path.indexOf(u'#'); end >= 0) path = path.left(end);
    return path.toString();
}

std::optional<QString> articleAddress(QStringView link, QStringView blogHost,
                                      QStringView listPage) {
    // A link from the root needs only the host put before it; "//" is kept out because it names a
    // host of its own.
    if (link.startsWith(u'/') && !link.startsWith(u"//")) return joined(blogHost, link);
    QString absolute;
    if (link.startsWith(u"//")) {
        absolute = joined(blogHost.left(blogHost.indexOf(u"://") + 1), link);
    } else if (hasScheme(link)) {
        absolute = link.toString();
    } else {
        // A relative link is resolved against the page it stood on, or against the host's root
        // when no page is given.
        const QUrl base(listPage.isEmpty() ? blogHost.toString() + u'/' : listPage.toString());
        absolute = base.resolved(QUrl(link.toString())).toString();
    }
    if (!absolute.startsWith(blogHost, Qt::CaseInsensitive)) return std::nullopt;
    const QStringView rest = QStringView(absolute).mid(blogHost.size());
    // A matching prefix is not enough: a host ending in "blog" also begins one ending in "blogs".
    // The host must end here or be followed by a path, query or fragment.
    if (!rest.isEmpty() && !rest.startsWith(u'/') && !rest.startsWith(u'?') &&
        !rest.startsWith(u'#'))
        return std::nullopt;
    // Puts the blog host's own spelling back, so links that differ only in the case of the host
    // come out equal.
    return joined(blogHost, rest);
}

QString userOfArticle(QStringView address) {
    const QString path = pagePath(address);
    const qsizetype item = path.indexOf(u"/blog/item/");
    if (item <= 0) return {};
    // The user is the segment just before "/blog/item/": in "/u1/blog/item/5.html" item is 3, the
    // slash before it is at 0, and two characters from 1 give "u1".
    const qsizetype start = path.lastIndexOf(u'/', item - 1) + 1;
    return decodedSegment(path.mid(start, item - start));
}

std::optional<BlogAddress> blogOfAddress(QStringView address) {
    const QString text = address.toString().trimmed();
    const QUrl url(text);
    // Any user part, an empty one ("http://@host/") too, which QUrl reads as none but keeps
    // in the host it writes back.
    if (!isWebAddress(url) || hasUserPart(text)) return std::nullopt;
    // Encoded, so that a name typed in any script reads back as it went over the wire.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty()) return std::nullopt;
    // A bare user segment is enough, but a second segment must be "blog" or "album"; further ones
    // are not checked.
    if (segments.size() > 1 && segments[1] != u"blog" && segments[1] != u"album")
        return std::nullopt;
    const QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Only the origin is lowercased; the user name keeps its case.
    return BlogAddress{origin.toString(QUrl::FullyEncoded).toLower(), decodedSegment(segments[0])};
}

bool sameHost(QStringView a, QStringView b) {
    const QUrl first(a.toString());
    const QUrl second(b.toString());
    // An address without a port gets its scheme's default, so an http address with port 80 written
    // out matches one without. Paths are not compared.
    const auto port = [](const QUrl& url) { return url.port(url.scheme() == u"https" ? 443 : 80); };
    return first.scheme().compare(second.scheme(), Qt::CaseInsensitive) == 0 &&
           first.host().compare(second.host(), Qt::CaseInsensitive) == 0 &&
           port(first) == port(second);
}

}  // namespace korvelin::service
