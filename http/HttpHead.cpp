// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HttpHead.h"

#include <QByteArrayList>

#include "util/Lines.h"

namespace korvelin {

namespace {

// A header kept under another name, as it was sent.
QByteArray original(QByteArrayView name, QByteArrayView value) {
    return "X-Korvelin-Original-" + name.toByteArray() + ": " + value.toByteArray() + "\r\n";
}

// The head's lines without their line ends, the blank line at the end left out.
QByteArrayList linesOf(QByteArrayView head) {
    QByteArrayList lines;
    forEachLine(head, [&lines](QByteArrayView line, qsizetype) {
        // The '\r' goes before the test for an empty line, so a blank line sent as CRLF ends the
        // head just as a bare LF does.
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) return false;
        lines.append(line.toByteArray());
        return true;
    });
    return lines;
}

}  // namespace

std::pair<QByteArrayView, QByteArrayView> headerField(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || line.first(colon).contains(' ')) return {};
    return {line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()};
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int statusOfLine(QByteArrayView line) {
    // The second word: read in place, as for every answer.
    const qsizetype first = line.indexOf(' ');
    if (first < 0) return 0;
    const QByteArrayView rest = line.sliced(first + 1);
    const qsizetype second = rest.indexOf(' ');
    // For "HTTP/1.1 200 OK" `rest` is "200 OK" and its first word gives 200. Without a reason
    // phrase the whole rest is read, and a word that is no number gives 0.
    return (second < 0 ? rest : rest.first(second)).toInt();
}

int statusOf(QByteArrayView head) {
    const QByteArrayList lines = linesOf(head);
    if (lines.isEmpty() || !lines.first().startsWith("HTTP/")) return 0;
    return statusOfLine(lines.first());
}

QByteArray headerValue(QByteArrayView head, QByteArrayView name) {
    for (const QByteArray& line : linesOf(head)) {
        const auto [key, value] = headerField(line);
        // The value is copied because it points into a list of lines that ends with this function.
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
        const auto [name, value] = headerField(line);
        // The start line has an empty name, matches none of these and is passed on unchanged
        // below.
        if (sameName(name, "Content-Encoding") || sameName(name, "Transfer-Encoding")) {
            out += original(name, value);
        } else if (sameName(name, "Content-Length")) {
            // With a stored body of 500 bytes, a sent "120" is kept under the other name and
            // "Content-Length: 500" follows. The comparison is of text, not of numbers.
            if (value != length) out += original(name, value);
            // Repeated Content-Length lines still give a single restated one.
            if (!lengthStated) out += "Content-Length: " + length + "\r\n";
            lengthStated = true;
        } else {
            out += line + "\r\n";
        }
    }
    // Reached when the answer declared no length, as a chunked one usually does.
    if (!lengthStated) out += "Content-Length: " + length + "\r\n";
    out += "\r\n";
    return out;
}

QByteArrayView mediaType(QByteArrayView contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed();
}

}  // namespace korvelin
