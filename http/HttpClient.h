// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "http/ExchangeListener.h"
#include "http/TransferFailure.h"

namespace korvelin {

struct HttpLimits {
    double connectTimeoutSeconds = 30;
    double stallTimeoutSeconds = 30;  // longest time without a byte once connected
    int maxRedirects = 10;
    double maxTimeSeconds = 300;  // whole transfer, redirects included: a slow drip ends here
    QByteArray userAgent;         // sent as User-Agent when not empty; the service says which
};

struct RequestOptions {
    bool followRedirects = true;
    // When not empty, a redirect may lead only to this host ("http://host:port", as a host
    // setting is written; scheme, host and port count): one that leads elsewhere fails the
    // transfer as OffHost before it is followed.
    QString stayOnHost;
    QByteArray referer;  // sent when not empty
    // Longest body taken, counted after content decoding. A larger declared Content-Length is
    // refused before the body is read; a body that grows past it is cut off.
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    // A picture: a 2xx answer that is an HTML page (Content-Type text/html, or a body that
    // starts like an HTML document) fails as NotAPicture as soon as that shows.
    bool refuseHtml = false;
    // Takes this transfer instead of the client's own listener (see setListener): runs that
    // share one client each keep only their own exchanges.
    ExchangeListener* listener = nullptr;
    // Called on the calling thread just before each request of the transfer goes out, once its
    // connection is made, a redirect's too: where a rate counts from. False ends the transfer
    // as Cancelled, with nothing sent.
    std::function<bool()> beforeEachRequest;
};

struct Response {
    QByteArray body;         // empty when the body went to a file
    QByteArray contentType;  // the final answer's Content-Type as sent; empty when none
    qint64 bodyBytes = 0;    // length of the body after content decoding
    int status = 0;          // the final answer's HTTP status
};

// GET over HTTP/1.1 for many threads at once. Each call performs its transfer on the calling
// thread, which blocks until it ends, on one of a pool of libcurl handles that keep their
// connections open for the calls after it; no thread is woken to hand a transfer over. Requests
// carry exactly Host, Accept ("text/html, */*"), Accept-Encoding ("identity") and User-Agent, plus
// Referer when asked; no cookie is kept. A body sent compressed anyway (gzip, deflate, or what else
// libcurl decodes) is decoded; an encoding that cannot be decoded is an Encoding failure.
class HttpClient {
public:
    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The body of a 2xx answer (or of any answer when redirects are not followed), in memory.
    Expected<Response> get(const QString& url, const RequestOptions& options = {});

    // As get(), but the body is written to the open file descriptor `fd` from its current
    // offset instead of memory, so memory stays flat whatever the size. The caller owns the file:
    // after a failure it holds whatever arrived, for the caller to discard. Error pages are
    // never written.
    Expected<Response> getToFile(const QString& url, int fd, const RequestOptions& options = {});

    // Ends every transfer under way or waiting as Cancelled; later calls fail too.
    void cancelAll();

    // Hands every transfer asked for from now on to `listener` (null: none), which must outlive
    // those calls. What goes over the wire stays the same. Kept bodies are not copied for it:
    // it reads a file body from the caller's descriptor (so that must be open for reading too,
    // O_RDWR), and long bodies that are not taken (error pages) are kept up to
    // ExchangeCapture::kBodyCap only.
    void setListener(ExchangeListener* listener);

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

// "16 MiB", "300 KiB" or "1000 bytes": a byte count as a limit is written in reasons.
QString formatByteCount(qint64 bytes);

}  // namespace korvelin
