// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HttpHead.h"

#include <QByteArrayList>

namespace korvelin {

namespace {

// A header kept under another name, as it was sent.
QByteArray original(QByteArrayView name, QByteArrayView value) {
    return "X-Korvelin-Original-" + name.toByteArray() + ": " + value.toByteArray() + "\r\n";
}

// The head's lines without their line ends, the blank line at the end left out.
QByteArrayList linesOf(QByteArrayView head) {
    QByteArrayList lines;
    for (QByteArrayView rest = head; !rest.isEmpty();) {
        qsizetype end = rest.indexOf('\n');
        if (end < 0) end = rest.size();
        QByteArrayView line = rest.first(end);
        if (line.endsWith('\r')) line.chop(1);
        rest = rest.sliced(std::min(end + 1, rest.size()));
        if (line.isEmpty()) break;
        lines.append(line.toByteArray());
    }
    return lines;
}

// A header line's name and value; the name is empty for the start line.
std::pair<QByteArrayView, QByteArrayView> split(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || line.first(colon).contains(' ')) return {};
    return {line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()};
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

int statusOf(QByteArrayView head) {
    const QByteArrayList lines = linesOf(head);
    if (lines.isEmpty() || !lines.first().startsWith("HTTP/")) return 0;
    return lines.first().split(' ').value(1).toInt();
}

QByteArray headerValue(QByteArrayView head, QByteArrayView name) {
    for (const QByteArray& line : linesOf(head)) {
        const auto [key, value] = split(line);
        if (!key.isEmpty() && sameName(key, name)) return value.toByteArray();
    }
    return {};
}

QByteArray restateForStoredBody(QByteArrayView head, qint64 bodyLength) {
    const QByteArray length = QByteArray::number(bodyLength);
    QByteArray out;
    out.reserve(head.size() + 128);
    bool lengthStated = false;
    for (const QByteArray& line : linesOf(head)) {
        const auto [name, value] = split(line);
        if (sameName(name, "Content-Encoding") || sameName(name, "Transfer-Encoding")) {
            out += original(name, value);
        } else if (sameName(name, "Content-Length")) {
            if (value != length) out += original(name, value);
            if (!lengthStated) out += "Content-Length: " + length + "\r\n";
            lengthStated = true;
        } else {
            out += line + "\r\n";
        }
    }
    if (!lengthStated) out += "Content-Length: " + length + "\r\n";
    out += "\r\n";
    return out;
}

QByteArrayView mediaType(QByteArrayView contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed();
}

}  // namespace korvelin
