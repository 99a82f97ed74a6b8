// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/HtmlAttributes.h"

#include <QRegularExpression>
#include <QUrl>

namespace korvelin {

namespace {

// Picks attribute values out of HTML text by scanning, without building a document.
// attributeValues() searches for a tag's opening and hands the position to attributeOfTag(), which
// reads the attributes and moves that position past the tag, where the search goes on. A matching
// value passes through decodeCharacterReferences(). localLinkTarget() is a separate step that
// turns an href already decoded this way into a file path.
bool isHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Reads the attributes of a start tag from just after its name up to its ">"; `p` ends after
// the tag. The value of `wanted`, when the tag has it.
std::optional<AttributeValue> attributeOfTag(QStringView html, qsizetype& p, QStringView wanted) {
    const qsizetype n = html.size();
    std::optional<AttributeValue> found;
    while (p < n) {
        while (p < n && (isHtmlSpace(html[p]) || html[p] == u'/')) ++p;
        if (p >= n) break;
        if (html[p] == u'>') {
            ++p;
            break;
        }
        const qsizetype nameStart = p++;  // a name may begin with "="
        while (p < n && !isHtmlSpace(html[p]) && html[p] != u'/' && html[p] != u'>' &&
               html[p] != u'=')
            ++p;
        const QStringView name = html.mid(nameStart, p - nameStart);
        // Looks past spaces for "=" without moving p, so in "hidden href=x" the first name ends
        // without a value and href is read as the next attribute.
        qsizetype look = p;
        while (look < n && isHtmlSpace(html[look])) ++look;
        if (look >= n || html[look] != u'=') continue;  // no value
        p = look + 1;
        while (p < n && isHtmlSpace(html[p])) ++p;
        const qsizetype valueStart = p;
        QStringView raw;
        if (p < n && (html[p] == u'"' || html[p] == u'\'')) {
            // An unclosed quote takes the rest of the text; the min() below then keeps p from
            // passing its end.
            qsizetype end = html.indexOf(html[p], p + 1);
            if (end < 0) end = n;
            raw = html.mid(p + 1, end - p - 1);
            p = std::min(end + 1, n);
        } else {
            while (p < n && !isHtmlSpace(html[p]) && html[p] != u'>') ++p;
            raw = html.mid(valueStart, p - valueStart);
        }
        // The loop goes on after a match, so p still reaches the tag's end and a repeated
        // attribute is ignored. For href="a&amp;b" the length is 9, quotes included, and the value
        // is "a&b".
        if (!found && name.compare(wanted, Qt::CaseInsensitive) == 0)
            found = AttributeValue{valueStart, p - valueStart,
                                   decodeCharacterReferences(raw).trimmed()};
    }
    return found;
}

}  // namespace

QString decodeCharacterReferences(QStringView text) {
    if (!text.contains(u'&')) return text.toString();
    // Replaced in one pass, so "&amp;lt;" becomes "&lt;" and not "<". The digit limits keep a
    // number within 32 bits; a longer one stays as written.
    static const QRegularExpression reference(
        QStringLiteral("&(?:#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6})|(amp|lt|gt|quot|apos|nbsp));"));
    const QString source = text.toString();
    QString out;
    out.reserve(source.size());
    qsizetype at = 0;
    for (auto it = reference.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(source).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        char32_t code = 0;
        if (m.hasCaptured(1)) {
            code = m.captured(1).toUInt();
        } else if (m.hasCaptured(2)) {
            code = m.captured(2).toUInt(nullptr, 16);
        } else {
            const QString name = m.captured(3);
            code = name == u"amp"    ? U'&'
                   : name == u"lt"   ? U'<'
                   : name == u"gt"   ? U'>'
                   : name == u"quot" ? U'"'
                   : name == u"apos" ? U'\''
                                     : U'\u00A0';
        }
        // Zero, surrogates and numbers past the last code point become U+FFFD, as "&#1114112;"
        // (0x110000) does.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        out += QString::fromUcs4(&code, 1);
    }
    out += QStringView(source).mid(at);
    return out;
}

QList<AttributeValue> attributeValues(QStringView html, QStringView tag, QStringView attribute) {
    QList<AttributeValue> values;
    const QString opening = u'<' + tag.toString();
    qsizetype at = 0;
    while ((at = html.indexOf(opening, at, Qt::CaseInsensitive)) >= 0) {
        qsizetype p = at + opening.size();
        // A search for "a" also meets "<abbr"; the character after the name decides.
        if (p < html.size() && !isHtmlSpace(html[p]) && html[p] != u'/' && html[p] != u'>') {
            at = p;  // another element whose name begins the same
            continue;
        }
        if (auto value = attributeOfTag(html, p, attribute)) values.append(*value);
        // p is past the tag, so its quoted values are not searched for another opening.
        at = p;
    }
    return values;
}

std::optional<QString> localLinkTarget(const QString& href) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (href.isEmpty() || href.startsWith(u'/') || href.startsWith(u'\\') ||
        href.startsWith(u'#') || scheme.match(href).hasMatch())
        return std::nullopt;
    // Tabs and line breaks inside an address are dropped by the browser.
    QString path = href;
    path.remove(u'\t').remove(u'\n').remove(u'\r');
    // Cut before the escapes are decoded, so an escaped "#" stays in the name:
    // "html/a%23b.html#top" gives "html/a#b.html".
    const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0) path.truncate(end);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

}  // namespace korvelin
