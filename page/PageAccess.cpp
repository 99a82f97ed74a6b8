#include "page/PageAccess.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>

#include "page/PageText.h"

namespace korvelin {

PageAccess::PageAccess(HttpClient& http, const Settings& settings, std::stop_token stop)
    : http_(http),
      settings_(settings),
      pacer_(settings.jobs, stop),
      onStop_(stop, [this] { http_.cancelAll(); }) {}

bool PageAccess::isTransient(const FetchError& error) {
    switch (error.kind) {
        case FetchError::Kind::Connection:
        case FetchError::Kind::Timeout:
        case FetchError::Kind::Truncated:
            return true;
        case FetchError::Kind::HttpStatus:
            return error.httpStatus >= 500 || error.httpStatus == 429;
        default:
            return false;
    }
}

double PageAccess::backoffSeconds(int attempt) const {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    return settings_.retryDelaySeconds * std::ldexp(1.0, std::min(attempt, 10)) * jitter(random);
}

HttpLimits PageAccess::httpLimits(const Settings& settings) {
    HttpLimits limits;
    limits.connectTimeoutSeconds = settings.timeoutSeconds;
    limits.stallTimeoutSeconds = settings.timeoutSeconds;
    limits.maxTimeSeconds = settings.maxTimeSeconds;
    return limits;
}

RequestOptions PageAccess::pageOptions() const {
    RequestOptions options;
    options.maxBodyBytes = settings_.maxPageBytes;
    return options;
}

RequestOptions PageAccess::pictureOptions() const {
    RequestOptions options;
    options.maxBodyBytes = settings_.maxPictureBytes;
    return options;
}

template <typename Attempt>
Fetched<Response> PageAccess::retrying(const QString& url, Attempt attempt) {
    for (int tries = 0;; ++tries) {
        if (!pacer_.acquire()) return FetchError{FetchError::Kind::Cancelled};
        if (trace_) trace_(QStringLiteral("GET %1").arg(url));
        Fetched<Response> result = attempt();
        if (result) {
            pacer_.release(true);
            return result;
        }
        const FetchError& error = result.error();
        const bool throttled = error.kind == FetchError::Kind::HttpStatus &&
                               (error.httpStatus == 429 || error.httpStatus == 503);
        double wait = backoffSeconds(tries);
        if (error.retryAfterSeconds >= 0)
            wait = std::min(error.retryAfterSeconds, settings_.retryAfterCapSeconds);
        // A throttled answer pauses every request of the run, this one's next try included.
        if (throttled) pacer_.throttle(wait);
        pacer_.release(false);
        if (!isTransient(error) || tries >= settings_.retries) return result;
        if (trace_)
            trace_(QStringLiteral("retry %1/%2 in %3 s: %4 (%5)")
                       .arg(tries + 1)
                       .arg(settings_.retries)
                       .arg(wait, 0, 'f', 1)
                       .arg(url, error.reason()));
        if (!throttled && !pacer_.sleepFor(wait)) return FetchError{FetchError::Kind::Cancelled};
    }
}

Fetched<QByteArray> PageAccess::GetBytes(const QString& url) {
    auto result = retrying(url, [&] { return http_.get(url, pictureOptions()); });
    if (!result) return result.error();
    return std::move(result.value().body);
}

Fetched<qint64> PageAccess::DownloadTo(const QString& url, int fd) {
    auto result = retrying(url, [&]() -> Fetched<Response> {
        // Each try starts on an empty file, so a retry never leaves an earlier try's bytes.
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
            return FetchError{FetchError::Kind::FileWrite, 0,
                              QString::fromLocal8Bit(std::strerror(errno))};
        return http_.getToFile(url, fd, pictureOptions());
    });
    if (!result) return result.error();
    return result->bodyBytes;
}

Fetched<QString> PageAccess::GetHTML(const QString& url) {
    auto page = retrying(url, [&] { return http_.get(url, pageOptions()); });
    if (!page) return page.error();
    return decodePage(page->body, page->contentType);
}

Fetched<QStringList> PageAccess::GetURLS(const QString& url) {
    auto page = GetHTML(url);
    if (!page) return page.error();
    return extract::GetURLS(page.value(), settings_.blogHost);
}

Fetched<extract::Article> PageAccess::GetContent(const QString& url) {
    auto page = GetHTML(url);
    if (!page) return page.error();
    return extract::GetContent(page.value());
}

Fetched<QStringList> PageAccess::GetPicURLS(const QString& url) {
    auto page = GetHTML(url);
    if (!page) return page.error();
    QStringList links = extract::GetPicURLS(page.value(), settings_.photoHost);
    if (links.isEmpty()) {
        // Pictures that stand on another host would be missed silently: say where they are.
        const QStringList elsewhere =
            extract::pictureHostsBesides(page.value(), settings_.photoHost);
        if (!elsewhere.isEmpty())
            return FetchError{FetchError::Kind::Other, 0,
                              QStringLiteral("the pictures are on %1, not on the photo host %2")
                                  .arg(elsewhere.join(QStringLiteral(", ")), settings_.photoHost)};
    }
    return links;
}
}  // namespace korvelin
