// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace korvelin {

// One attribute value of a tag in a page's text.
struct AttributeValue {
    qsizetype start = 0;   // where the value stands as written, quotes included
    qsizetype length = 0;  // as written, quotes included
    QString value;         // character references decoded, surrounding spaces trimmed
};

// The value of `attribute` on every `tag` element that has one, in text order, read the way a
// browser reads a start tag: names in any letter case, values in either quote or unquoted, the
// first of repeated attributes.
QList<AttributeValue> attributeValues(QStringView html, QStringView tag, QStringView attribute);

// Text with its character references decoded: "&amp;", "&lt;", "&gt;", "&quot;", "&apos;",
// "&nbsp;" and numeric ones; anything else stays as written.
QString decodeCharacterReferences(QStringView text);

// The file a relative link names, as a browser opening the page from disk finds it: the part
// before "?" or "#", percent escapes decoded as UTF-8, relative to the page's folder. Nothing
// for a link with a scheme ("http:", "file:"), an absolute path, or a fragment alone.
std::optional<QString> localLinkTarget(const QString& href);

}  // namespace korvelin
