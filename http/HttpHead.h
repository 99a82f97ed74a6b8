// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <utility>

namespace korvelin {

// Reading and restating the head of an HTTP message (start line and header lines, ending in a
// blank line) as it was received.

// The status code of a response head's status line; 0 when there is none.
int statusOf(QByteArrayView head);

// The status code of one status line ("HTTP/1.1 200 OK"), as it is received; 0 when the line
// states none.
int statusOfLine(QByteArrayView line);

// A header line's name and value, trimmed; the name is empty for a line that is no header (the
// start line, the blank line at the end).
std::pair<QByteArrayView, QByteArrayView> headerField(QByteArrayView line);

// Whether two header names are the same (header names are compared in any case).
bool sameName(QByteArrayView a, QByteArrayView b);

// The first value of header `name` (any case), trimmed; empty when absent.
QByteArray headerValue(QByteArrayView head, QByteArrayView name);

// A Content-Type's type and subtype, its parameters (";charset=…") and spaces left out.
QByteArrayView mediaType(QByteArrayView contentType);

// The head restated for a body kept as libcurl handed it on, so that a reader takes the body as
// it is: Content-Encoding and Transfer-Encoding (decoded by libcurl) are renamed
// X-Korvelin-Original-Content-Encoding and -Transfer-Encoding, and Content-Length states
// `bodyLength` (one sent that differs is kept as X-Korvelin-Original-Content-Length). Lines end
// in CRLF; the head ends in a blank line.
QByteArray restateForStoredBody(QByteArrayView head, qint64 bodyLength);

}  // namespace korvelin
