#pragma once

#include <QString>

namespace korvelin {

// Where the service lives and how hard to use it. Read from korvelin.ini, section [Korvelin],
// in the program's folder; a missing file or key keeps the default.
struct Settings {
    static constexpr int kMinJobs = 1;
    static constexpr int kMaxJobs = 64;
    static constexpr qint64 kMiB = 1024 * 1024;
    static constexpr qint64 kMinBodyBytes = 64 * 1024;

    QString blogHost = QStringLiteral("http://127.0.0.1:8080");   // scheme and host, no slash
    QString photoHost = QStringLiteral("http://127.0.0.1:8080");  // scheme and host, no slash
    QString makerPage = QStringLiteral("http://127.0.0.1:8080/valdorin/blog");
    QString feedbackPage = QStringLiteral("http://127.0.0.1:8080/valdorin/blog/item/feedback.html");
    int jobs = 8;                      // downloads at once
    double timeoutSeconds = 30;        // connect time-out, and longest silence during a transfer
    int retries = 3;                   // further tries after a transient failure
    double retryDelaySeconds = 1;      // first wait between tries; doubles each time
    double retryAfterCapSeconds = 60;  // longest Retry-After honoured

    // Limits on one transfer, so that no answer can hold a run or fill its memory.
    double maxTimeSeconds = 300;          // longest whole transfer, however steadily bytes come
    qint64 maxPageBytes = 16 * kMiB;      // longest page body; a larger one is a failure
    qint64 maxPictureBytes = 256 * kMiB;  // longest picture; pictures stream to their file

    static QString fileName() { return QStringLiteral("korvelin.ini"); }
    static Settings load(const QString& dir);

    // Clamps jobs, retries and waits into their ranges and strips trailing slashes from the hosts.
    void normalize();
};

}  // namespace korvelin
