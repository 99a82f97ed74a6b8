// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/TransferFailure.h"

namespace korvelin {

namespace {

// HttpStatus is built from the number alone and drops `detail`, so 404 gives "HTTP 404" whatever
// text came along. Redirects, Cancelled and Refused have fixed words and drop it too.
QString reasonOf(Failure::Code code, const QString& detail, int httpStatus) {
    switch (code) {
        case Failure::HttpStatus:
            return QStringLiteral("HTTP %1").arg(httpStatus);
        case Failure::Connection:
            return QStringLiteral("connection failed: %1").arg(detail);
        case Failure::Timeout:
            return QStringLiteral("timed out: %1").arg(detail);
        case Failure::Truncated:
            return QStringLiteral("truncated: %1").arg(detail);
        case Failure::Redirects:
            return QStringLiteral("too many redirects");
        case Failure::Cancelled:
            return QStringLiteral("cancelled");
        case Failure::TooLarge:
            return QStringLiteral("body larger than %1").arg(detail);
        case Failure::Encoding:
            return QStringLiteral("undecodable body: %1").arg(detail);
        case Failure::FileWrite:
            return QStringLiteral("cannot write the file: %1").arg(detail);
        case Failure::Refused:
            return QStringLiteral("the service keeps refusing");
        case Failure::NotAPicture:
            return QStringLiteral("an HTML page, not a picture: %1").arg(detail);
        case Failure::OffHost:
            return QStringLiteral("redirected to another host: %1").arg(detail);
        // Codes without words of their own pass `detail` through unchanged, so an empty detail
        // gives an empty reason.
        default:
            return detail;
    }
}

}  // namespace

// The status is stored beside the text because noAnswer() reads it: a Timeout with status 0 had no
// answer, one with status 200 did, though both read "timed out: ...".
Failure transferFailure(Failure::Code code, const QString& detail, int httpStatus) {
    return Failure(code, reasonOf(code, detail, httpStatus), httpStatus);
}

}  // namespace korvelin
