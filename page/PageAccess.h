#pragma once

#include <QStringList>

#include "config/Settings.h"
#include "page/Extract.h"
#include "page/HttpClient.h"
#include "page/Pacer.h"

namespace korvelin {

// Fetches the service's pages for one run and hands their decoded text to the extractors.
// Transient failures (connection, time-out, truncated body, 5xx, 429) are tried again with a
// doubling, jittered wait or the answer's Retry-After; 429 and 503 slow the whole run through
// its Pacer. Shared by the run's threads: every call is independent.
class PageAccess {
public:
    PageAccess(HttpClient& http, const Settings& settings);

    const QString& blogHost() const { return settings_.blogHost; }
    const QString& photoHost() const { return settings_.photoHost; }

    // Page text decoded as GBK, whatever the answer declares.
    Fetched<QString> GetHTML(const QString& url);
    Fetched<QStringList> GetURLS(const QString& url);
    Fetched<extract::Article> GetContent(const QString& url);
    Fetched<QStringList> GetPicURLS(const QString& url);
    // Raw bytes, for pictures.
    Fetched<QByteArray> GetBytes(const QString& url);

    // Ends waits and transfers: every call under way or later fails as Cancelled.
    void cancel();
    bool pausing() const { return pacer_.pausing(); }

    static bool isTransient(const FetchError& error);

private:
    double backoffSeconds(int attempt) const;

    HttpClient& http_;
    const Settings settings_;
    Pacer pacer_;
};

}  // namespace korvelin
