// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cctype>
#include <map>

// How a browser reads a local link of a page written here, written apart from the program's own
// reading (archive/HtmlAttributes.h), so that a test checks the one against the other.
namespace korvelin::test {

// An attribute value as a browser reads it: line breaks normalised, then character references
// decoded (named ones with or without ";" where the legacy rule allows, numeric ones).
inline QString decodeAttribute(const QString& value) {
    static const std::map<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("copy"), QStringLiteral("©")},
        {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("apos"), QStringLiteral("'")},
    };
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        qsizetype end = i + 1;
        if (end < text.size() && text[end] == u'#') {
            const bool hex =
                end + 1 < text.size() && (text[end + 1] == u'x' || text[end + 1] == u'X');
            qsizetype digits = end + (hex ? 2 : 1);
            qsizetype stop = digits;
            while (stop < text.size() &&
                   (hex ? isxdigit(text[stop].unicode()) : text[stop].isDigit()))
                ++stop;
            if (stop > digits) {
                out +=
                    QChar(char16_t(text.mid(digits, stop - digits).toUInt(nullptr, hex ? 16 : 10)));
                i = stop < text.size() && text[stop] == u';' ? stop : stop - 1;
                continue;
            }
        }
        while (end < text.size() && text[end].isLetterOrNumber() && text[end].unicode() < 128)
            ++end;
        const auto ref = named.find(text.mid(i + 1, end - i - 1));
        const bool semicolon = end < text.size() && text[end] == u';';
        if (ref != named.end() && (semicolon || end == text.size() ||
                                   (text[end] != u'=' && !text[end].isLetterOrNumber()))) {
            out += ref->second;
            i = semicolon ? end : end - 1;
        } else {
            out += u'&';
        }
    }
    return out;
}

// A relative URL path as a browser turns it into a file name: tabs and line breaks dropped,
// "%XX" decoded into bytes, the bytes read as UTF-8; a "%" without two hex digits stays.
inline QString filePathOf(const QString& href) {
    QByteArray bytes = href.toUtf8();
    bytes.replace('\t', "").replace('\n', "").replace('\r', "");
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && isxdigit(uchar(bytes[i + 1])) &&
            isxdigit(uchar(bytes[i + 2]))) {
            out += char(bytes.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return QString::fromUtf8(out);
}

// The file a link's href="…" opens, relative to the page's folder.
inline QString fileABrowserOpens(const QString& href) {
    return filePathOf(decodeAttribute(href));
}

}  // namespace korvelin::test
