/*
 * Fetches pages and pictures with retries and turns them into text, links or articles. The public
 * calls all go through fetch(), which takes a slot from the pacer, runs the request, lets a reader
 * convert the body and then returns, waits or tries again. Failures found by the reader are
 * retried by the same rules as those of the transfer.
 */
#include "page/PageAccess.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "page/Gbk.h"

namespace korvelin {

// onStop_ comes last because its callback runs right here if a stop was already requested, and it
// needs http_. It cancels the whole client for good, for its other users too.
PageAccess::PageAccess(HttpClient& http, const Settings& settings, std::stop_token stop)
    : http_(http),
      settings_(settings),
      pacer_(settings.jobs, stop, settings.refusalTimeoutSeconds),
      onStop_(stop, [this] { http_.cancelAll(); }) {}

HttpLimits httpLimits(const Settings& settings) {
    HttpLimits limits;
    limits.connectTimeoutSeconds = settings.timeoutSeconds;
    limits.stallTimeoutSeconds = settings.timeoutSeconds;
    return limits;
}

// 500 and 429 are worth another try, 404 is not.
bool PageAccess::isTransient(const FetchError& error) {
    switch (error.kind) {
        case FetchError::Kind::Connection:
        case FetchError::Kind::Timeout:
        case FetchError::Kind::Truncated:
        case FetchError::Kind::NotAListPage:
            return true;
        case FetchError::Kind::HttpStatus:
            return error.httpStatus >= 500 || error.httpStatus == 429;
        default:
            return false;
    }
}

// `attempt` counts from 0: with a delay of 2 s, attempt 3 gives 16 s, spread to between 12.8 and
// 19.2. Doubling ends at 1024 times the delay.
double PageAccess::backoffSeconds(int attempt) const {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    return settings_.retryDelaySeconds * std::ldexp(1.0, std::min(attempt, 10)) * jitter(random);
}

template <typename T, typename Read>
Fetched<T> PageAccess::fetch(const QString& url, Pacer::Lane lane, const std::stop_token& abandon,
                             Read read) {
    const auto gaveUp = [this] {
        return FetchError{pacer_.refused() ? FetchError::Kind::Refused
                                           : FetchError::Kind::Cancelled};
    };
    for (int attempt = 0;; ++attempt) {
        // Each try takes its own slot, so none is held during the wait between tries.
        if (!pacer_.acquire(lane, abandon)) return gaveUp();
        Fetched<T> result = [&]() -> Fetched<T> {
            auto body = http_.get(url);
            if (!body) return body.error();
            return read(std::move(body).value());
        }();
        if (result) {
            pacer_.release(true, lane);
            return result;
        }
        const FetchError& error = result.error();
        const bool throttled = error.kind == FetchError::Kind::HttpStatus &&
                               (error.httpStatus == 429 || error.httpStatus == 503);
        double wait = backoffSeconds(attempt);
        // The server's wish replaces the computed wait even when shorter, up to the cap.
        if (error.retryAfterSeconds >= 0)
            wait = std::min(error.retryAfterSeconds, settings_.retryAfterCapSeconds);
        // A throttled answer pauses every request of the run, this one's next try included.
        if (throttled) pacer_.throttle(wait);
        // Comes after the throttle, so no waiting call can take the freed slot before the pause is
        // set.
        pacer_.release(false, lane);
        // Retries come on top of the first try: a setting of 3 allows four requests.
        if (!isTransient(error) || attempt >= settings_.retries) return result;
        if (!throttled && !pacer_.sleepFor(wait, abandon)) return gaveUp();
    }
}

Fetched<QByteArray> PageAccess::GetBytes(const QString& url) {
    return fetch<QByteArray>(url, Pacer::Lane::Task, {},
                             [](QByteArray body) -> Fetched<QByteArray> { return body; });
}

Fetched<QString> PageAccess::GetHTML(const QString& url) {
    return fetch<QString>(
        url, Pacer::Lane::Task, {},
        [](const QByteArray& body) -> Fetched<QString> { return decodeGbk(body); });
}

Fetched<QStringList> PageAccess::GetURLS(const QString& url, std::stop_token abandon) {
    return fetch<QStringList>(url, Pacer::Lane::List, abandon,
                              [this](const QByteArray& body) -> Fetched<QStringList> {
                                  const QString page = decodeGbk(body);
                                  // Checked inside the reader so that a page without the frame is
                                  // fetched again.
                                  if (!extract::hasListFrame(page))
                                      return FetchError{FetchError::Kind::NotAListPage};
                                  return extract::GetURLS(page, settings_.blogHost);
                              });
}

// Extraction happens after the fetch, so an article without a body is returned with hasBody false,
// not retried.
Fetched<extract::Article> PageAccess::GetContent(const QString& url) {
    auto page = GetHTML(url);
    if (!page) return page.error();
    return extract::GetContent(page.value());
}

// No frame check here: a page without matching pictures succeeds with an empty list.
Fetched<QStringList> PageAccess::GetPicURLS(const QString& url, std::stop_token abandon) {
    return fetch<QStringList>(url, Pacer::Lane::List, abandon,
                              [this](const QByteArray& body) -> Fetched<QStringList> {
                                  return extract::GetPicURLS(decodeGbk(body), settings_.photoHost);
                              });
}

}  // namespace korvelin
