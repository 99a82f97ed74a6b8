// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <vector>

namespace korvelin {

// Now, in microseconds since the epoch (UTC): the time stamps of recorded transfers.
inline qint64 microsecondsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One request of a transfer and the answer to it, as they went over the wire. A transfer that
// follows redirects makes one per request.
struct CapturedHop {
    QString url;                    // the address the request was for
    QByteArray ipAddress;           // the server's, as connected; empty when none was reached
    qint64 sentAtMicroseconds = 0;  // UTC since the epoch: when the request went out
    QByteArray requestHead;         // request line and headers as sent; empty when none went out
    QByteArray responseHead;        // status line and headers as received; empty when none came
    // The body as libcurl handed it on: chunked framing taken off, any Content-Encoding
    // decoded. In `body`, or, for a body streamed into a file, `bodyLength` bytes of the open
    // file `bodyFd` from `bodyOffset`.
    QByteArray body;
    int bodyFd = -1;
    qint64 bodyOffset = 0;
    qint64 bodyLength = 0;
    bool bodyCut = false;  // only the start of a long body not taken (an error page) was kept
    QString failure;       // why no whole answer came; empty when it did
};

using CapturedExchange = std::vector<CapturedHop>;

// Receives every transfer an HttpClient makes, retries included (each is a transfer of its
// own), e.g. to keep them in a web archive.
class ExchangeListener {
public:
    virtual ~ExchangeListener() = default;
    // Called on the thread that asked for the transfer once it has ended and before that call
    // returns, so a body file still holds what the transfer wrote. Called from many threads at
    // once. A transfer cancelled before it began is not passed on.
    virtual void onExchange(const CapturedExchange& hops) = 0;
};

}  // namespace korvelin
