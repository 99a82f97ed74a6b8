#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SampleSite.h"

namespace korvelin::sample {

// What goes wrong on one path, for tests of failure handling.
struct Fault {
    enum class Kind {
        Status,         // answer `status` with a small error page
        Reset,          // drop the connection without an answer (TCP reset)
        Truncated,      // declare the full length, send half, close
        BrokenChunked,  // chunked body that stops without its last chunk
        Hang,           // accept and never answer (until the service stops)
        InvalidGbk,     // the page with bytes that are not GBK
        Redirect,       // 302 to `location`
        SetCookie,      // the page, with a Set-Cookie header
        Body,           // 200 with `body` as the page's bytes
    };
    Kind kind = Kind::Status;
    int status = 500;
    QString location;
    QByteArray body;
    int times = -1;              // how many requests it hits; negative: all
    int retryAfterSeconds = -1;  // sent as Retry-After with a Status fault when not negative
};

struct LoggedRequest {
    std::string path;  // as requested, percent-encoding kept, without the query
    std::vector<std::pair<std::string, std::string>> headers;  // as received, sorted by name
    std::string header(const std::string& name) const;         // first match, any case; "" if none
    bool hasHeader(const std::string& name) const;
};

// A small HTTP service that speaks the blog service's pages, GBK-encoded: list pages, article
// pages, album pages and pictures for any number of users, with faults and latency on demand.
// Runs in-process for tests (port 0) and as a program for the demo and the benchmark.
class SampleService {
public:
    enum class PastTheEnd { Empty, RepeatLast };
    struct Options {
        int pageSize = 20;
        int albumPageSize = 20;
        PastTheEnd pastTheEnd = PastTheEnd::Empty;
        int latencyMs = 0;
        int threads = 80;   // connections served at once
        QString photoHost;  // psrc host on album pages; empty: this service's address
    };

    explicit SampleService(Options options);
    SampleService() : SampleService(Options{}) {}
    ~SampleService();

    // Binds to host:port (0 picks a free port) and serves on a thread of its own.
    bool start(const std::string& host = "127.0.0.1", int port = 0);
    // Serves on the calling thread until stop().
    bool run(const std::string& host, int port);
    void stop();
    int port() const;
    QString baseUrl() const;  // http://127.0.0.1:{port}

    // Site content; safe to change while serving.
    void setUser(const QString& user, SampleUser site);
    void addNewArticles(const QString& user, const QList<SampleArticle>& newestFirst);
    void generate(const QString& user, int articles, int pictures);
    void setFile(const std::string& path, QByteArray bytes);
    QByteArray file(const std::string& path) const;
    SampleUser user(const QString& user) const;

    // A fault on `path`; on kEveryPath, a fault for every path that has none of its own.
    void setFault(const std::string& path, Fault fault);
    static constexpr const char* kEveryPath = "*";
    void clearFaults();
    void setLatencyMs(int ms);

    std::vector<LoggedRequest> requests() const;
    size_t requestCount() const;
    int peakConcurrency() const;  // most requests handled at once since the last clear
    void clearRequests();

    // Paths of the pages, as the service writes and expects them.
    static std::string listPath(const QString& user, int page);
    static std::string articlePath(const QString& user, const QString& id);
    static std::string albumPath(const QString& user, int page);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace korvelin::sample
