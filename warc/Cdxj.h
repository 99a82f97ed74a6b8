// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace korvelin::warc {

// The sort key of an address in web archive indexes (SURT): scheme dropped, "www." dropped,
// host labels reversed and comma-joined, a port other than the scheme's kept, everything lower
// case, query arguments sorted, fragment dropped.
// "http://www.Example.com:8080/A?b=2&a=1#x" -> "com,example:8080)/a?a=1&b=2".
QByteArray surt(const QString& url);

// One response in a CDXJ index: "urlkey timestamp {json}".
struct CdxjEntry {
    QString url;
    qint64 dateMicroseconds = 0;
    QByteArray mime;  // the Content-Type as sent, less its parameters; empty when none
    int status = 0;
    QByteArray digest;  // the payload's base32 SHA-1, without "sha1:"
    qint64 length = 0;  // of the record's gzip member
    qint64 offset = 0;  // of the record's gzip member in the file
    QString filename;

    // The line, without its end, is lineStart() + lineRest(). The start is what a writer can
    // make before it writes the record; the rest says where the record lies.
    QByteArray lineStart() const;
    QByteArray lineRest() const;  // length, offset and file name
};

// A JSON string literal, quotes included.
QByteArray jsonString(const QString& text);

// How a line ends: "filename": "{filename}"}.
QByteArray cdxjLineEnd(const QString& filename);

}  // namespace korvelin::warc
