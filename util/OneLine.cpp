// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/OneLine.h"

#include <algorithm>

namespace korvelin {

namespace {
// Keeps text on one line in two ways: the oneLine() overloads put a space in place of each control
// character, while escapedControls() spells it out so that a reader sees what was there. The
// QString overload looks at UTF-16 units, the byte overload at single bytes; the latter leaves
// bytes from 0x80 up alone, so UTF-8 sequences stay whole.
bool breaksLine(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
}
}  // namespace

bool isControlByte(char c) {
    // Without the cast, a byte such as 0xC3 would be negative where char is signed and count as
    // below 0x20.
    return uchar(c) < 0x20 || uchar(c) == 0x7f;
}

QString oneLine(QString line) {
    // The const scan comes first because the loop's non-const access would detach, and so copy, a
    // shared string that needs no change.
    if (std::any_of(line.cbegin(), line.cend(), breaksLine))
        for (QChar& c : line)
            if (breaksLine(c)) c = u' ';
    return line;
}

QString escapedControls(QStringView text) {
    const auto shown = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F) && u != 0x2028 && u != 0x2029;
    };
    if (std::all_of(text.begin(), text.end(), shown)) return text.toString();
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (shown(c))
            out += c;
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x80)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QChar(u'0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'));
    }
    return out;
}

QByteArray oneLine(QByteArrayView line) {
    QByteArray out = line.toByteArray();
    for (char& c : out)
        if (isControlByte(c)) c = ' ';
    return out;
}

}  // namespace korvelin
