// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "service/LinkList.h"

// Pure extraction from decoded page text. The markers and cuts are the service's page layout;
// positions count UTF-16 code units.
namespace korvelin::extract {

inline constexpr QStringView kListMarker = u"<div class=tit>";
inline constexpr QStringView kTitleMarker = u"<title>";
inline constexpr QStringView kTitleEnd = u"</title>";
inline constexpr QStringView kBodyStart = u"<div id=m_blog class=modbox";  // M1, part of the body
inline constexpr QStringView kBodyEnd = u"<div class=opt id=blogOpt>";     // M2, not part of it

// The links of a list page as written (each href up to its double quote), in page order,
// duplicates kept. The first list marker carries no link.
QStringList listLinks(QStringView page);

// A link as a browser takes it from an attribute: ASCII tab, CR and LF dropped wherever they
// stand, then C0 controls and spaces trimmed from both ends.
QString cleanLink(QStringView link);

struct ArticleLinks {
    LinkList addresses;     // on the blog host, in page order, duplicates kept
    QStringList elsewhere;  // links to anywhere else, as written
};

// The article addresses of a list page at `listPage`: each link cleaned (cleanLink) and resolved
// by service::articleAddress. Empty links name no article and are left out.
ArticleLinks articleLinks(QStringView page, QStringView blogHost, QStringView listPage = {});

// Whether the page carries the list's frame at all. A page without it (a maintenance or block
// page answered with 200) is no list page, whereas a framed page without links ends the list.
bool hasListFrame(QStringView page);

struct Article {
    QString title;
    QString body;
    bool hasBody = false;  // both body markers present and in order
};

// The longest title taken, in UTF-16 units.
inline constexpr qsizetype kMaxTitleLength = 1024;

// Title and body (from M1 up to M2) of an article page. The service appends "_{user}_{its
// name}" to every title, so the title is the text after the first "<title>" up to the last "_"
// that is followed by `user` (case-insensitive) and then "_" or "</title>"; without such a
// suffix, up to "</title>" (or the end of the page). Control characters and line separators in
// it become spaces, so the title is one line wherever it is used; it is cut to kMaxTitleLength,
// never inside a surrogate pair. A page without "<title>" has an empty title.
Article article(QStringView page, QStringView user = {});

// Picture links of an album page: photoHost + the text after each `psrc:"{photoHost}`, cleaned
// (cleanLink).
QStringList pictureLinks(QStringView page, QStringView photoHost);

// The hosts (scheme and host) of the page's picture entries that are not on photoHost, each
// once, in page order: what a page shows when the photo host setting is not the service's.
QStringList pictureHostsBesides(QStringView page, QStringView photoHost);

// Whether a page has the album's frame (its picture table, "imgs=["), empty or not: a page
// without it is a maintenance or block page, not an empty album.
bool hasAlbumFrame(QStringView page);

}  // namespace korvelin::extract
