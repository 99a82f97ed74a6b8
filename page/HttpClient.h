#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "page/FetchError.h"

namespace korvelin {

struct HttpLimits {
    double connectTimeoutSeconds = 30;
    double stallTimeoutSeconds = 30;  // longest time without a byte once connected
    int maxRedirects = 10;
};

struct RequestOptions {
    bool followRedirects = true;
    QByteArray referer;  // sent when not empty
};

// GET over HTTP/1.1 for many threads at once. All transfers run on one libcurl multi handle
// driven by a thread of its own, so connections are reused across callers; each call blocks
// until its own transfer ends. Requests carry exactly Host, Accept ("text/html, */*"),
// Accept-Encoding ("identity") and User-Agent, plus Referer when asked; no cookie is kept.
class HttpClient {
public:
    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The body of a 2xx answer (or of any answer when redirects are not followed).
    Fetched<QByteArray> get(const QString& url, const RequestOptions& options = {});

    // Ends every transfer under way or waiting with a Cancelled failure; later calls fail too.
    void cancelAll();

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace korvelin
