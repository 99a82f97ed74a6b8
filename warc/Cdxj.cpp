// SPDX-License-Identifier: GPL-3.0-or-later
#include "warc/Cdxj.h"

#include <QByteArrayList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "warc/WarcRecord.h"

namespace korvelin::warc {

// Makes the text of CDXJ index lines. surt() turns an address into the key that starts a line, so
// that sorting by bytes brings the pages of a host together, and jsonString() quotes text that may
// hold any character. CdxjEntry gives its line in two halves: lineStart() opens the JSON object,
// and lineRest() adds the record's place and closes the object through cdxjLineEnd().
QByteArray jsonString(const QString& text) {
    // Printable ASCII without a quote or a backslash stands as it is: most addresses and names.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\';
    });
    if (plain) {
        QByteArray literal;
        literal.reserve(text.size() + 2);
        literal += '"';
        literal += text.toLatin1();
        literal += '"';
        return literal;
    }
    // QJsonDocument writes arrays and objects, not a bare string, so the text goes in as an array
    // of one and the brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray surt(const QString& url) {
    static const QRegularExpression www(QStringLiteral("^(https?://)www\\d*\\."),
                                        QRegularExpression::CaseInsensitiveOption);
    QString text = url.toLower();
    // Most addresses have no "www": the pattern is tried only where it may match.
    if (text.contains(u"://www")) text.replace(www, QStringLiteral("\\1"));
    const QUrl parsed(text);
    // Whatever is not an http or https address with a host serves as its own key, its case kept.
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (parsed.scheme() != u"http" && parsed.scheme() != u"https"))
        return url.toUtf8();
    QStringList labels = parsed.host().split(u'.');
    std::reverse(labels.begin(), labels.end());
    QByteArray key = labels.join(u',').toUtf8();
    const int defaultPort = parsed.scheme() == u"https" ? 443 : 80;
    if (parsed.port() >= 0 && parsed.port() != defaultPort)
        key += ':' + QByteArray::number(parsed.port());
    key += ')';
    const QByteArray path = parsed.path(QUrl::FullyEncoded).toUtf8();
    key += path.isEmpty() ? QByteArray("/") : path;
    if (parsed.hasQuery()) {
        QByteArrayList arguments = parsed.query(QUrl::FullyEncoded).toUtf8().split('&');
        // Whole arguments are compared, name and value together, so "b=2&a=1" and "a=1&b=2" give
        // one key.
        std::sort(arguments.begin(), arguments.end());
        key += '?' + arguments.join('&');
    }
    // Lowered once more because percent-encoding brings in capitals: "é" in a path becomes
    // "%C3%A9" and here "%c3%a9".
    return key.toLower();
}

QByteArray cdxjLineEnd(const QString& filename) {
    return "\"filename\": " + jsonString(filename) + '}';
}

QByteArray CdxjEntry::lineStart() const {
    QByteArray line =
        surt(url) + ' ' + timestamp14(dateMicroseconds) + " {\"url\": " + jsonString(url);
    // Latin-1 maps each byte to one character, so no byte the server sent can fail to decode.
    if (!mime.isEmpty()) line += ", \"mime\": " + jsonString(QString::fromLatin1(mime));
    line += ", \"status\": \"" + QByteArray::number(status) + '"';
    line += ", \"digest\": \"" + digest + '"';
    return line;
}

QByteArray CdxjEntry::lineRest() const {
    return ", \"length\": \"" + QByteArray::number(length) + "\", \"offset\": \"" +
           QByteArray::number(offset) + "\", " + cdxjLineEnd(filename);
}

}  // namespace korvelin::warc
