#pragma once

#include <QString>

namespace korvelin {

// Where the service lives and how hard to use it. Read from korvelin.ini, section [Korvelin],
// in the program's folder; a missing file or key keeps the default.
struct Settings {
    static constexpr int kMinJobs = 1;
    static constexpr int kMaxJobs = 64;

    QString blogHost = QStringLiteral("http://127.0.0.1:8080");   // scheme and host, no slash
    QString photoHost = QStringLiteral("http://127.0.0.1:8080");  // scheme and host, no slash
    QString makerPage = QStringLiteral("http://127.0.0.1:8080/valdorin/blog");
    QString feedbackPage = QStringLiteral("http://127.0.0.1:8080/valdorin/blog/item/feedback.html");
    int jobs = 8;                        // downloads at once
    double timeoutSeconds = 30;          // connect time-out, and longest silence during a transfer
    int retries = 3;                     // further tries after a transient failure
    double retryDelaySeconds = 1;        // first wait between tries; doubles each time
    double retryAfterCapSeconds = 60;    // longest Retry-After honoured
    double refusalTimeoutSeconds = 600;  // a run whose requests all fail this long gives up
    int listLookahead = 4;               // list pages in flight ahead of the walk; 1: none
    int maxListPages = 10000;            // a list longer than this is no list: the run fails

    static QString fileName() { return QStringLiteral("korvelin.ini"); }
    static Settings load(const QString& dir);

    static constexpr int kMaxLookahead = 32;
    static constexpr int kMaxListPagesLimit = 1'000'000;

    // Clamps jobs, retries, waits and the walk's bounds into their ranges and strips trailing
    // slashes from the hosts.
    void normalize();
};

}  // namespace korvelin
