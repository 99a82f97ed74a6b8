#include "page/Extract.h"

#include <algorithm>

namespace korvelin::extract {

namespace {

// The text from (0-based) position `from` on; empty past the end.
QStringView from(QStringView text, qsizetype pos) {
    return pos >= text.size() ? QStringView() : text.mid(pos);
}

// Takes the link that runs up to the next double quote, then leaves the text at that quote
// (the text stays as it is when there is no quote).
void takeLink(QStringView& text, const QString& prefix, QStringList& out) {
    const qsizetype quote = text.indexOf(u'"');
    out.append(prefix + (quote > 0 ? text.left(quote).toString() : QString()));
    if (quote >= 0) text = text.mid(quote);
}

}  // namespace

QStringList articleLinks(QStringView page, QStringView blogHost) {
    constexpr qsizetype kHrefLength = 9;  // `<a href="` after the marker
    const QString host = blogHost.toString();
    QStringList links;
    QStringView text = page;
    qsizetype at = text.indexOf(kListMarker);
    if (at >= 0) text = from(text, at + kListMarker.size());
    while ((at = text.indexOf(kListMarker)) >= 0) {
        text = from(text, at + kListMarker.size() + kHrefLength);
        takeLink(text, host, links);
    }
    return links;
}

bool hasListFrame(QStringView page) {
    return page.contains(kListMarker);
}

Article article(QStringView page) {
    const qsizetype titleAt = page.indexOf(kTitleMarker);
    // Without "<title>" the page loses its first six characters, as 1-based position 0 + 7 does.
    const QStringView t = from(page, titleAt >= 0 ? titleAt + kTitleMarker.size() : 6);

    Article article;
    const qsizetype underscore = t.indexOf(u'_');
    if (underscore > 0) article.title = t.left(underscore).toString();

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
        takeLink(text, host, links);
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
