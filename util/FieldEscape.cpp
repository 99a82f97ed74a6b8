// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/FieldEscape.h"

namespace korvelin {

// Turns a field into text free of raw tabs and line ends, and back, one character at a time.
// Unescaping what was escaped gives the same field again.
QString escapedField(QStringView field) {
    QString out;
    out.reserve(field.size());
    for (QChar c : field) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString unescapedField(QStringView field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing to pair with and is kept.
        if (field[i] != u'\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        // Both characters are consumed together, so two backslashes and a t give one backslash and
        // a t, not a tab.
        const QChar next = field[++i];
        out += next == u't'   ? QChar(u'\t')
               : next == u'r' ? QChar(u'\r')
               : next == u'n' ? QChar(u'\n')
                              : next;
    }
    return out;
}

}  // namespace korvelin
