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

QString pictureTail(QStringView link) {
    return (link.size() <= kPictureTailLength ? link : link.right(kPictureTailLength)).toString();
}

QString pictureAddress(QStringView photoHost, QStringView user, QStringView tail) {
    return userBase(photoHost, user) + QStringLiteral("/pic/item") + tail.toString();
}

}  // namespace korvelin::service
