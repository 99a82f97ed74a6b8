// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/PageText.h"

#include "service/Gbk.h"

namespace korvelin {

// Chooses how a page is decoded: the Content-Type's parameters are searched for a charset, and the
// answer decides whether UTF-8 is tried before GBK.
bool declaresUtf8(QByteArrayView contentType) {
    // The parameters after the type, each "name=value", read in place: once per page.
    for (qsizetype at = contentType.indexOf(';'); at >= 0;) {
        const qsizetype next = contentType.indexOf(';', at + 1);
        // In "text/html; charset=utf-8" the semicolon is at 9 and the size is 24, so 14 characters
        // are taken and then trimmed.
        const QByteArrayView param =
            contentType.sliced(at + 1, (next < 0 ? contentType.size() : next) - at - 1).trimmed();
        at = next;
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.first(eq).trimmed().compare("charset", Qt::CaseInsensitive) != 0)
            continue;
        QByteArrayView value = param.sliced(eq + 1).trimmed();
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        // The first charset parameter decides; later ones are not looked at.
        return value.compare("utf-8", Qt::CaseInsensitive) == 0 ||
               value.compare("utf8", Qt::CaseInsensitive) == 0;
    }
    return false;
}

QString decodePage(QByteArrayView bytes, QByteArrayView contentType) {
    return declaresUtf8(contentType) ? decodeUtf8OrGbk(bytes) : decodeGbk(bytes);
}

}  // namespace korvelin
