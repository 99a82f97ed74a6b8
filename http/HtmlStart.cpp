// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HtmlStart.h"

#include "http/HttpHead.h"

namespace korvelin {

namespace {

// Collects the first meaningful bytes in lower case until they equal a marker or can no longer
// become one. The state lasts between calls, so a marker may be split over several pieces.
constexpr QByteArrayView kMarkers[] = {"<!doctype html", "<html", "<head", "<body"};
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

void HtmlStart::feed(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (decided_) return;
        // Counts over the whole body, so mark bytes are skipped only at their own positions.
        const qint64 at = seen_++;
        if (start_.isEmpty()) {
            if (at < 3 && c == kByteOrderMark[at]) continue;
            if (isSpace(c)) continue;
        }
        start_.append(c);
        const QByteArray lower = start_.toLower();
        bool mayBegin = false;
        for (const QByteArrayView marker : kMarkers) {
            if (lower == marker) {
                decided_ = html_ = true;
                return;
            }
            mayBegin = mayBegin || marker.startsWith(lower);
        }
        // "<he" may still become "<head", but "<hx" fits no marker and settles it as not HTML.
        decided_ = !mayBegin;
    }
}

bool HtmlStart::isHtmlType(QByteArrayView contentType) {
    return mediaType(contentType).compare("text/html", Qt::CaseInsensitive) == 0;
}

}  // namespace korvelin
