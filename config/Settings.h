#pragma once

#include <QString>

namespace korvelin {

// Where the service lives and how hard to use it. Read from korvelin.ini, section [Korvelin],
// in the program's folder; a missing file or key keeps the default.
struct Settings {
    static constexpr int kMinJobs = 1;
    static constexpr int kMaxJobs = 64;
    static constexpr int kMaxLookahead = 32;
    static constexpr int kMaxListPagesLimit = 1'000'000;

    QString blogHost = QStringLiteral("http://127.0.0.1:8080");   // scheme and host, no slash
    QString photoHost = QStringLiteral("http://127.0.0.1:8080");  // scheme and host, no slash
    QString makerPage = QStringLiteral("http://127.0.0.1:8080/valdorin/blog");
    QString feedbackPage = QStringLiteral("http://127.0.0.1:8080/valdorin/blog/item/feedback.html");
    int jobs = 8;                      // downloads at once
    double timeoutSeconds = 30;        // connect time-out, and longest silence during a transfer
    int retries = 3;                   // further tries after a transient failure
    double retryDelaySeconds = 1;      // first wait between tries; doubles each time
    double retryAfterCapSeconds = 60;  // longest Retry-After honoured
    // A run whose requests have all failed for this long gives up, keeping its resume point.
    double refusalTimeoutSeconds = 600;
    // List pages fetched ahead of the walk at once; 1: the next page only once one is read.
    int listLookahead = 4;
    // A list still going on after this many pages is no list: the run stops with a failure.
    int maxListPages = 10000;

    static QString fileName() { return QStringLiteral("korvelin.ini"); }
    static Settings load(const QString& dir);

    // Clamps jobs, retries, waits and the walk's bounds into their ranges and strips trailing
    // slashes from the hosts.
    void normalize();
};

}  // namespace korvelin
