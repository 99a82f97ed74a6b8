#include "page/PageAccess.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "page/Gbk.h"

namespace korvelin {

PageAccess::PageAccess(HttpClient& http, const Settings& settings, std::stop_token stop)
    : http_(http),
      settings_(settings),
      pacer_(settings.jobs, stop),
      onStop_(stop, [this] { http_.cancelAll(); }) {}

HttpLimits httpLimits(const Settings& settings) {
    HttpLimits limits;
    limits.connectTimeoutSeconds = settings.timeoutSeconds;
    limits.stallTimeoutSeconds = settings.timeoutSeconds;
    return limits;
}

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

Fetched<QByteArray> PageAccess::GetBytes(const QString& url) {
    for (int attempt = 0;; ++attempt) {
        if (!pacer_.acquire()) return FetchError{FetchError::Kind::Cancelled};
        auto result = http_.get(url);
        if (result) {
            pacer_.release(true);
            return result;
        }
        const FetchError& error = result.error();
        const bool throttled = error.kind == FetchError::Kind::HttpStatus &&
                               (error.httpStatus == 429 || error.httpStatus == 503);
        double wait = backoffSeconds(attempt);
        if (error.retryAfterSeconds >= 0)
            wait = std::min(error.retryAfterSeconds, settings_.retryAfterCapSeconds);
        // A throttled answer pauses every request of the run, this one's next try included.
        if (throttled) pacer_.throttle(wait);
        pacer_.release(false);
        if (!isTransient(error) || attempt >= settings_.retries) return result;
        if (!throttled && !pacer_.sleepFor(wait)) return FetchError{FetchError::Kind::Cancelled};
    }
}

Fetched<QString> PageAccess::GetHTML(const QString& url) {
    auto bytes = GetBytes(url);
    if (!bytes) return bytes.error();
    return decodeGbk(bytes.value());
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
    return extract::GetPicURLS(page.value(), settings_.photoHost);
}
}  // namespace korvelin
