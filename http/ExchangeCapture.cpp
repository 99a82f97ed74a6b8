// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/ExchangeCapture.h"

#include <unistd.h>

#include <algorithm>

#include "http/HttpClient.h"

namespace korvelin {

// Builds the hop list of one transfer from calls made while it runs, then hands it over in
// finish(). A request head has to come first, as answer lines and dropped bytes that arrive before
// any hop are ignored; after that they go to the last hop. finish() moves the list out, so it
// comes last.
ExchangeCapture::ExchangeCapture(ExchangeListener& listener, QString url, int bodyFd)
    : listener_(listener), url_(std::move(url)), bodyFd_(bodyFd) {
    // Seeking by 0 reads the offset without moving it; a descriptor that cannot seek gives -1,
    // which becomes 0.
    if (bodyFd_ >= 0) bodyOffset_ = std::max<qint64>(0, ::lseek(bodyFd_, 0, SEEK_CUR));
}

void ExchangeCapture::requestHead(QByteArrayView head, const QString& effectiveUrl,
                                  const QByteArray& ipAddress) {
    const qsizetype lineEnd = head.indexOf('\n');
    const bool requestLine = lineEnd > 0 && head.first(lineEnd).contains(" HTTP/");
    // A later piece of a head has no request line and joins the current hop. The empty check makes
    // sure back() below has a hop.
    if (requestLine || hops_.empty()) {
        CapturedHop hop;
        hop.url = effectiveUrl.isEmpty() ? url_ : effectiveUrl;
        hop.ipAddress = ipAddress;
        hop.sentAtMicroseconds = microsecondsNow();
        hops_.push_back(std::move(hop));
        headEnded_ = false;
    }
    hops_.back().requestHead.append(head);
}

void ExchangeCapture::responseLine(QByteArrayView line) {
    if (hops_.empty()) return;
    CapturedHop& hop = hops_.back();
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.startsWith("HTTP/")) {
        hop.responseHead.clear();
        headEnded_ = false;
    }
    if (headEnded_) return;
    hop.responseHead.append(line);
    // Set after the append, so the blank line is kept as the end of the head.
    headEnded_ = trimmed.isEmpty();
}

void ExchangeCapture::droppedBody(QByteArrayView bytes, bool overCap) {
    if (hops_.empty()) return;
    CapturedHop& hop = hops_.back();
    // With 1000 bytes of room and 1500 arriving, 1000 are kept and the body is marked cut.
    const qint64 room = kBodyCap - hop.body.size();
    const qint64 taken = std::min<qint64>(room, bytes.size());
    if (taken > 0) hop.body.append(bytes.first(taken));
    hop.bodyLength = hop.body.size();
    if (taken < bytes.size() || overCap) hop.bodyCut = true;
}

void ExchangeCapture::finish(const Expected<Response>& result, bool keptBody, qint64 keptBytes,
                             const QByteArray& memoryBody) {
    // An error status is still a complete answer, so its hop gets no failure text.
    const bool whole = result.ok() || result.error().code() == Failure::HttpStatus;
    CapturedExchange hops = std::move(hops_);
    if (hops.empty()) {
        // No request went out: a connection that failed is worth a note, a cancel is not.
        if (whole || result.error().code() == Failure::Cancelled) return;
        CapturedHop hop;
        hop.url = url_;
        hop.sentAtMicroseconds = microsecondsNow();
        hop.failure = result.error().reason();
        hops.push_back(std::move(hop));
    } else {
        for (size_t i = 0; i + 1 < hops.size(); ++i)
            if (hops[i].responseHead.isEmpty())  // libcurl sent it again on a new connection
                hops[i].failure = QStringLiteral("no answer; the request was sent again");
        CapturedHop& last = hops.back();
        // A kept body that broke off is not recorded, only the reason.
        if (!whole) {
            last.failure = result.error().reason();
        } else if (keptBody) {
            last.bodyCut = false;
            last.bodyLength = keptBytes;
            if (bodyFd_ >= 0) {
                last.bodyFd = bodyFd_;
                // Taken at construction, since writing the body has moved the descriptor's offset
                // since.
                last.bodyOffset = bodyOffset_;
            } else {
                last.body = result.ok() ? result->body : memoryBody;  // shared, not copied
            }
        }
    }
    listener_.onExchange(hops);
}

}  // namespace korvelin
