// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/PageText.h"

#include <QByteArrayList>

#include "service/Gbk.h"

namespace korvelin {

bool declaresUtf8(QByteArrayView contentType) {
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        value = value.toLower();
        return value == "utf-8" || value == "utf8";
    }
    return false;
}

QString decodePage(QByteArrayView bytes, QByteArrayView contentType) {
    return declaresUtf8(contentType) ? decodeUtf8OrGbk(bytes) : decodeGbk(bytes);
}

}  // namespace korvelin
