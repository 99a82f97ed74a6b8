// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "http/ExchangeListener.h"
#include "util/Expected.h"

namespace korvelin {

struct Response;

// Gathers what goes over the wire for one transfer, as the client is told of it, into hops for
// an ExchangeListener: each request head as sent starts a hop; the answer's head and a body
// that is not taken (a redirect's or an error page, up to kBodyCap) go to the last hop. A kept
// body is not copied: it is named by the descriptor it went to, or shared with the result.
class ExchangeCapture {
public:
    static constexpr qint64 kBodyCap = 1024 * 1024;

    // `bodyFd`: the file a kept body goes to from its current offset; negative: memory.
    ExchangeCapture(ExchangeListener& listener, QString url, int bodyFd);

    // Part of a request head as sent. A request line starts a hop: `effectiveUrl` (empty:
    // the address asked for) and `ipAddress` say where to.
    void requestHead(QByteArrayView head, const QString& effectiveUrl, const QByteArray& ipAddress);
    // A line of an answer's head as received, with its line end; a status line starts the
    // hop's head afresh (a 1xx interim answer is replaced by the one after it).
    void responseLine(QByteArrayView line);
    // Part of a body that is not taken; `overCap`: the client stops reading it here.
    void droppedBody(QByteArrayView bytes, bool overCap);

    // Hands the ended transfer to the listener, before the caller gets its result, so a body
    // file still holds what the transfer wrote. `keptBody`: the last answer's body was taken,
    // `keptBytes` of it (in the file, or in `memoryBody` when there is no result to share).
    void finish(const Expected<Response>& result, bool keptBody, qint64 keptBytes,
                const QByteArray& memoryBody);

private:
    ExchangeListener& listener_;
    const QString url_;
    const int bodyFd_;
    qint64 bodyOffset_ = 0;  // where the body starts in bodyFd_
    CapturedExchange hops_;
    bool headEnded_ = false;  // the last hop's response head is whole (trailers are not kept)
};

}  // namespace korvelin
