// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SampleSite.h"

namespace korvelin::sample {

// What goes wrong on one path, for tests of failure handling.
struct Fault {
    enum class Kind {
        Status,          // answer `status` with a small error page
        Reset,           // drop the connection without an answer (TCP reset)
        Truncated,       // declare the full length, send half, close
        BrokenChunked,   // chunked body that stops without its last chunk
        Hang,            // accept and never answer (until the service stops)
        InvalidGbk,      // the page with bytes that are not GBK
        Redirect,        // 302 to `location`
        SetCookie,       // the page, with a Set-Cookie header
        LongHeader,      // the page, with one header line of `size` bytes
        Body,            // 200 with `body` as the page's bytes
        Drip,            // the page (or picture), one byte every `intervalMs`, length declared
        Huge,            // 200 with `size` bytes made up as they are sent, never held whole
        Endless,         // 200 with a chunked body that never ends
        Maintenance,     // 200 with a notice page that has no list frame ("<div class=tit>")
        Encoded,         // the page (or picture) sent with Content-Encoding `encoding`
        Utf8Page,        // the page in UTF-8, declared as "text/html; charset=utf-8"
        MislabelledGbk,  // the page's GBK bytes, declared as "text/html; charset=utf-8"
    };
    // A Huge body of `size` bytes, its length declared or chunked, with `encoding` if any.
    static Fault huge(qint64 size, bool declareLength, QByteArray encoding = {}) {
        Fault f{Kind::Huge};
        f.size = size;
        f.declareLength = declareLength;
        f.encoding = std::move(encoding);
        return f;
    }

    Kind kind = Kind::Status;
    int status = 500;
    QString location;
    QByteArray body;
    int times = -1;              // how many requests it hits; negative: all
    int retryAfterSeconds = -1;  // sent as Retry-After with a Status fault when not negative
    int intervalMs = 800;        // Drip: wait before each byte
    qint64 size = 0;  // Huge: body length in bytes (after decoding when encoded); LongHeader
    bool declareLength = true;  // Huge: send Content-Length (without it the body is chunked)
    // Encoded and Huge: the Content-Encoding sent. "gzip" and "deflate" (zlib) compress the body
    // (a Huge gzip body is compressed as it goes: a small transfer that inflates to `size`);
    // any other value is sent with the bytes as they are, which no client can decode.
    QByteArray encoding;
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
        int threads = 80;              // connections served at once
        QString photoHost;             // psrc host on album pages; empty: this service's address
        bool articlePictures = false;  // generate(): articles show pictures of this host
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
    // generateUser() with the options' articlePictures; `ownPictures` per article of its own.
    void generate(const QString& user, int articles, int pictures, int ownPictures = 0);
    void setFile(const std::string& path, QByteArray bytes);
    QByteArray file(const std::string& path) const;
    SampleUser user(const QString& user) const;

    // A fault for one path as requested (percent-encoding kept); the path "*" stands for every
    // path without a fault of its own, e.g. a service that answers 503 to everything.
    void setFault(const std::string& path, Fault fault);
    static constexpr const char* kEveryPath = "*";
    void clearFaults();
    void setLatencyMs(int ms);
    // Called with the path of each request before it is answered, on the thread that answers
    // it: a test's way to act at a known point of a run. Empty: none.
    void setBeforeAnswer(std::function<void(const std::string& path)> hook);

    std::vector<LoggedRequest> requests() const;
    size_t requestCount() const;
    int peakConcurrency() const;     // most requests handled at once since the last clear
    size_t connectionCount() const;  // connections accepted since the last clear
    int answering() const;           // requests being handled now (a Hang holds one until stop)
    void clearRequests();

    // Paths of the pages, as the service writes and expects them.
    static std::string listPath(const QString& user, int page);
    static std::string articlePath(const QString& user, const QString& id);
    static std::string albumPath(const QString& user, int page);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

// Names parameterised test cases by the mode.
inline void PrintTo(SampleService::PastTheEnd mode, std::ostream* os) {
    *os << (mode == SampleService::PastTheEnd::Empty ? "Empty" : "RepeatLast");
}

}  // namespace korvelin::sample
