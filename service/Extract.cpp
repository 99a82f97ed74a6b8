// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/Extract.h"

#include <algorithm>

#include "service/ServiceAddress.h"
#include "util/OneLine.h"

namespace korvelin::extract {

namespace {

// The text from (0-based) position `from` on; empty past the end.
QStringView from(QStringView text, qsizetype pos) {
    return pos >= text.size() ? QStringView() : text.mid(pos);
}

// Takes the link that runs up to the next double quote, then leaves the text at that quote
// (the text stays as it is when there is no quote).
QStringView takeLink(QStringView& text) {
    const qsizetype quote = text.indexOf(u'"');
    const QStringView link = quote > 0 ? text.left(quote) : QStringView();
    if (quote >= 0) text = text.mid(quote);
    return link;
}

// Calls `take` with each link of a list page as written (see listLinks()), in page order.
template <typename Take>
void forEachListLink(QStringView page, Take take) {
    constexpr qsizetype kHrefLength = 9;  // `<a href="` after the marker
    QStringView text = page;
    qsizetype at = text.indexOf(kListMarker);
    if (at >= 0) text = from(text, at + kListMarker.size());
    while ((at = text.indexOf(kListMarker)) >= 0) {
        text = from(text, at + kListMarker.size() + kHrefLength);
        take(takeLink(text));
    }
}

// Where the service's suffix "_{user}…" begins in a title element: the last "_" followed by
// `user` and then "_" or the element's end; -1 when there is none.
qsizetype suffixStart(QStringView element, QStringView user) {
    if (user.isEmpty()) return -1;
    const QString marker = u'_' + user.toString();
    for (qsizetype at = element.lastIndexOf(marker, -1, Qt::CaseInsensitive); at >= 0;
         at = at > 0 ? element.lastIndexOf(marker, at - 1, Qt::CaseInsensitive) : -1) {
        const qsizetype after = at + marker.size();
        if (after == element.size() || element[after] == u'_') return at;
    }
    return -1;
}

// The title from the text after "<title>": see article().
QString titleOf(QStringView text, QStringView user) {
    const qsizetype close = text.indexOf(kTitleEnd, 0, Qt::CaseInsensitive);
    QStringView title = close >= 0 ? text.left(close) : text;
    if (const qsizetype suffix = suffixStart(title, user); suffix >= 0) title = title.left(suffix);
    if (title.size() > kMaxTitleLength)
        title = title.left(title.at(kMaxTitleLength - 1).isHighSurrogate() ? kMaxTitleLength - 1
                                                                           : kMaxTitleLength);
    return oneLine(title.toString());
}

}  // namespace

QString cleanLink(QStringView link) {
    const auto trimmed = [](char16_t c) { return c <= u' '; };
    while (!link.isEmpty() && trimmed(link.front().unicode())) link = link.mid(1);
    while (!link.isEmpty() && trimmed(link.back().unicode())) link.chop(1);
    QString out;
    out.reserve(link.size());
    for (const QChar c : link)
        if (c != u'\t' && c != u'\n' && c != u'\r') out.append(c);
    return out;
}

QStringList listLinks(QStringView page) {
    QStringList links;
    forEachListLink(page, [&](QStringView link) { links.append(link.toString()); });
    return links;
}

ArticleLinks articleLinks(QStringView page, QStringView blogHost, QStringView listPage) {
    // Straight into the compact list: a page of a quarter million links never stands as strings.
    ArticleLinks links;
    forEachListLink(page, [&](QStringView written) {
        const QString link = cleanLink(written);
        if (link.isEmpty()) return;
        if (auto address = service::articleAddress(link, blogHost, listPage))
            links.addresses.append(*address);
        else
            links.elsewhere.append(link);
    });
    links.addresses.squeeze();
    return links;
}

bool hasListFrame(QStringView page) {
    return page.contains(kListMarker);
}

Article article(QStringView page, QStringView user) {
    const qsizetype titleAt = page.indexOf(kTitleMarker);
    // Without "<title>" the page loses its first six characters, as 1-based position 0 + 7 does.
    const QStringView t = from(page, titleAt >= 0 ? titleAt + kTitleMarker.size() : 6);

    Article article;
    if (titleAt >= 0) article.title = titleOf(t, user);

    // 1-based positions, 0 when missing; the body is the text from a, b - a long.
    const qsizetype a = t.indexOf(kBodyStart) + 1;
    const qsizetype b = t.indexOf(kBodyEnd) + 1;
    const qsizetype length = b - a;
    if (length > 0) article.body = t.mid(std::max<qsizetype>(a, 1) - 1, length).toString();
    article.hasBody = a > 0 && b > a;
    return article;
}

QStringList pictureLinks(QStringView page, QStringView photoHost) {
    const QString host = photoHost.toString();
    const QString marker = QStringLiteral("psrc:\"") + host;
    QStringList links;
    QStringView text = page;
    qsizetype at;
    while ((at = text.indexOf(marker)) >= 0) {
        text = from(text, at + marker.size());
        links.append(cleanLink(host + takeLink(text).toString()));
    }
    return links;
}

QStringList pictureHostsBesides(QStringView page, QStringView photoHost) {
    static constexpr QStringView kEntry = u"psrc:\"";
    QStringList hosts;
    for (qsizetype at = page.indexOf(kEntry); at >= 0; at = page.indexOf(kEntry, at + 1)) {
        QStringView link = page.mid(at + kEntry.size());
        link = link.left(link.indexOf(u'"') >= 0 ? link.indexOf(u'"') : link.size());
        if (link.startsWith(photoHost)) continue;
        // scheme://host: up to the slash after the authority
        const qsizetype authority = link.indexOf(u"://");
        if (authority < 0) continue;
        const qsizetype slash = link.indexOf(u'/', authority + 3);
        const QString host = link.left(slash < 0 ? link.size() : slash).toString();
        if (!hosts.contains(host)) hosts.append(host);
    }
    return hosts;
}

bool hasAlbumFrame(QStringView page) {
    return page.contains(u"imgs=[");
}

}  // namespace korvelin::extract
