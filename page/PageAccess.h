#pragma once

#include <QStringList>
#include <functional>
#include <stop_token>

#include "config/Settings.h"
#include "page/Extract.h"
#include "page/HttpClient.h"
#include "page/Pacer.h"

namespace korvelin {

// Fetches the service's pages for one run and hands their decoded text to the extractors.
// Transient failures (connection, time-out, truncated body, 5xx, 429, a list page without the
// list's frame) are tried again with a doubling, jittered wait or the answer's Retry-After; 429
// and 503 slow the whole run through its Pacer. When every request has kept failing for the
// refusal time-out, every later call fails as Refused. Shared by the run's threads: every call
// is independent.
class PageAccess {
public:
    // A stop requested on `stop` ends every wait and transfer of this page access: calls under
    // way or later fail as Cancelled.
    PageAccess(HttpClient& http, const Settings& settings, std::stop_token stop = {});

    const QString& blogHost() const { return settings_.blogHost; }
    const QString& photoHost() const { return settings_.photoHost; }

    // Page text decoded as GBK, whatever the answer declares.
    Fetched<QString> GetHTML(const QString& url);
    Fetched<extract::Article> GetContent(const QString& url);
    // Raw bytes, for pictures.
    Fetched<QByteArray> GetBytes(const QString& url);

    // List and album pages: outside the downloads' concurrency limit, so the walk never waits
    // behind them. A stop requested on `abandon` ends the call (as Cancelled) once its answer is
    // no longer wanted. A list page without the list's frame fails as NotAListPage.
    Fetched<QStringList> GetURLS(const QString& url, std::stop_token abandon = {});
    Fetched<QStringList> GetPicURLS(const QString& url, std::stop_token abandon = {});

    bool pausing() const { return pacer_.pausing(); }
    bool refused() const { return pacer_.refused(); }

    static bool isTransient(const FetchError& error);

private:
    double backoffSeconds(int attempt) const;
    // One request with its retries: `read` turns a 2xx body into the result or a failure, which
    // is tried again like any other when it is transient.
    template <typename T, typename Read>
    Fetched<T> fetch(const QString& url, Pacer::Lane lane, const std::stop_token& abandon,
                     Read read);

    HttpClient& http_;
    const Settings settings_;
    Pacer pacer_;
    std::stop_callback<std::function<void()>> onStop_;
};

// The HTTP limits a run's settings ask for.
HttpLimits httpLimits(const Settings& settings);

}  // namespace korvelin
