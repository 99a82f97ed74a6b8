// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The one place that knows how the service lays out its addresses. The runs build requests from
// these; the sample service and the tests build the pages they serve and expect from them.
// A host is scheme and host without a trailing slash; an empty host gives the path alone.
namespace korvelin::service {

// The default album's name "默认相册" in percent-encoded GBK, as it stands in album addresses.
inline constexpr char kDefaultAlbumSegment[] = "%C4%AC%C8%CF%CF%E0%B2%E1";

// How many trailing UTF-16 units of a picture link name the picture on the photo host.
inline constexpr qsizetype kPictureTailLength = 29;

// List page `page` of a blog: {host}/{user}/blog/index/{page}. The user name stands as typed.
QString listPage(QStringView host, QStringView user, int page);

// An article: {host}/{user}/blog/item/{id}.html.
QString articlePage(QStringView host, QStringView user, QStringView id);

// Album page `page` of the default album: {host}/{user}/album/{segment}/index/{page}.
QString albumPage(QStringView host, QStringView user, int page);

// The last kPictureTailLength units of a picture link (the whole link when shorter).
QString pictureTail(QStringView link);

// Where a picture is downloaded from: {photoHost}/{user}/pic/item{tail}.
QString pictureAddress(QStringView photoHost, QStringView user, QStringView tail);

// What names a page on the service whatever the host is called: the address without its scheme
// and host (and without a fragment; the query stays, since it may tell articles apart), exactly
// as written, e.g. "/alice/blog/item/1.html". An address without "://" is taken as a path already.
QString pagePath(QStringView address);

// What a link on a list page (at `listPage`, or the host's root when empty) names on the blog
// host, or nothing when it leads elsewhere. A path ("/…") follows blogHost as written. An
// absolute or scheme-relative link counts only when it begins with blogHost itself (case aside)
// and then a path, query or nothing: a user name, another port or another scheme make it
// another host. Any other link is resolved against listPage.
std::optional<QString> articleAddress(QStringView link, QStringView blogHost, QStringView listPage);

// The user whose blog an article address is on: the path segment before "/blog/item/", its
// percent-encoding decoded (UTF-8, else GBK, as names are typed either way); empty when the
// address has no such segment.
QString userOfArticle(QStringView address);

// A blog as its address on the service names it: the host as a host setting is written (scheme,
// host and port as given, lower case), and the user.
struct BlogAddress {
    QString host;
    QString user;
};

// The blog an address on the service leads to: {host}/{user}, {host}/{user}/blog and every page
// under it (list pages, articles), {host}/{user}/album and under it; a query and a fragment do
// not count. The user segment is percent-decoded as userOfArticle does, and not checked further.
// Nothing for any other address, one with a user part ("user:password@", "@" alone too) before
// the host, or one that is not http:// or https://.
std::optional<BlogAddress> blogOfAddress(QStringView address);

// Whether two hosts, as host settings are written, are the same: scheme and host aside from
// case, and the port with the scheme's own filled in.
bool sameHost(QStringView a, QStringView b);

}  // namespace korvelin::service
