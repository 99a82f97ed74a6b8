// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvelin {

// Reading and restating the head of an HTTP message (start line and header lines, ending in a
// blank line) as it was received.

// The status code of a response head's status line; 0 when there is none.
int statusOf(QByteArrayView head);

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
