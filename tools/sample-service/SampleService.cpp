// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleService.h"

#include <httplib.h>
#include <sys/socket.h>

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "Connections.h"
#include "FaultAnswers.h"
#include "FaultBook.h"
#include "RequestStats.h"
#include "ServiceStop.h"
#include "SiteContent.h"
#include "service/ServiceAddress.h"

namespace korvelin::sample {

namespace {

// Runs the HTTP service: a public class that forwards to Impl, where httplib's worker threads call
// handle(). A logged request takes its fault, runs the hook, waits the latency, and then either
// the fault replaces the answer or the site's page is served and perhaps altered. start() binds,
// listens on its own thread and returns once the server runs or has failed; run() blocks the
// caller instead. Statistics, faults and site content live in members of their own, while Impl's
// mutex covers just the latency and the hook.
QString encodedUser(const QString& user) {
    return QString::fromLatin1(QUrl::toPercentEncoding(user));
}

}  // namespace

// The server and what answers it: each request is logged, meets its fault if any, waits the
// latency, then gets its page.
class SampleService::Impl {
public:
    // The site gets the address as a callback because the port is unknown until start() or run()
    // has bound it.
    explicit Impl(Options o)
        : options(std::move(o)), site(options, [this] { return baseUrl(); }), answers(site, halt) {
        const int threads = std::max(8, options.threads);
        server.new_task_queue = [this, threads] {
            return new CountingQueue(size_t(threads), stats.connections());
        };
        server.set_keep_alive_max_count(100000);
        server.set_tcp_nodelay(true);
        server.set_keep_alive_timeout(10);
        server.set_payload_max_length(1 << 20);
        // The options callback sees the listening socket before it is bound.
        server.set_socket_options([this](socket_t sock) {
            // Setting a callback replaces httplib's own, so its default options are applied by
            // hand.
            httplib::default_socket_options(sock);
            listenSocket = sock;
        });
        server.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            handle(req, res);
        });
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        // Without a query find() gives npos and substr() keeps the whole target; "/a?p=2" becomes
        // "/a". Percent-encoding stays, as fault paths need.
        const std::string target = req.target.substr(0, req.target.find('?'));
        // For the benchmark; not logged: requests served, and the addresses peers are fed.
        if (target == "/_stats") {
            res.set_content(std::to_string(stats.served()), "text/plain");
            return;
        }
        if (target.rfind("/_articles/", 0) == 0 || target.rfind("/_pictures/", 0) == 0) {
            res.set_content(site.addressList(target), "text/plain");
            return;
        }
        stats.log(target, req.headers);
        // Taken before the hook runs, so a fault the hook sets reaches later requests, not this
        // one.
        const std::optional<Fault> fault = faults.take(target);
        int latency;
        std::function<void(const std::string&)> hook;
        {
            // Copied under the lock and used outside it: the hook may block, or call
            // setLatencyMs() and setBeforeAnswer(), without a deadlock on this mutex.
            std::lock_guard lock(mutex);
            latency = options.latencyMs;
            hook = beforeAnswer;
        }
        if (hook) hook(target);
        // Built after the hook and before the sleep: time in the hook does not count as answering,
        // time waiting out the latency does.
        const RequestStats::Answering answering(stats);
        if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
        if (fault && answers.replace(*fault, req, target, res)) return;
        site.serve(target, res);
        if (fault) answers.alter(*fault, res);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(boundPort); }

    // Order matters: members are built top down, and site's constructor takes options while that
    // of answers takes site and halt.
    Options options;
    ServiceStop halt;
    RequestStats stats;
    FaultBook faults;
    SiteContent site;
    FaultAnswers answers;
    httplib::Server server;
    std::thread thread;
    int boundPort = 0;
    int listenSocket = -1;
    std::atomic<bool> listenEnded = false;

    std::mutex mutex;  // guards the latency and the hook
    std::function<void(const std::string&)> beforeAnswer;
};

SampleService::SampleService(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

SampleService::~SampleService() {
    stop();
}

bool SampleService::start(const std::string& host, int port) {
    if (port == 0) {
        d->boundPort = d->server.bind_to_any_port(host);
    } else {
        d->boundPort = d->server.bind_to_port(host, port) ? port : -1;
    }
    // A failed bind leaves -1 here, and no thread has been started yet.
    if (d->boundPort <= 0) return false;
    // httplib has already called listen() while binding; a second call on the same socket changes
    // its backlog.
    if (d->listenSocket >= 0) listen(d->listenSocket, kListenBacklog);
    d->thread = std::thread([this] {
        d->server.listen_after_bind();
        d->listenEnded = true;
    });
    // httplib's stop() does nothing until the accept loop runs; wait for it, so that a stop()
    // right after start() is not lost (and the join in stop() never waits forever).
    while (!d->server.is_running() && !d->listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->server.is_running();
}

bool SampleService::run(const std::string& host, int port) {
    if (!d->server.bind_to_port(host, port)) return false;
    d->boundPort = port;
    if (d->listenSocket >= 0) listen(d->listenSocket, kListenBacklog);
    return d->server.listen_after_bind();
}

void SampleService::stop() {
    // Handlers that wait on halt are released first; the join below cannot finish until
    // listen_after_bind() has returned.
    d->halt.stop();
    d->server.stop();
    // Not joinable after run(), a failed bind or an earlier stop(), so the destructor may call
    // this again.
    if (d->thread.joinable()) d->thread.join();
}

int SampleService::port() const {
    return d->boundPort;
}
QString SampleService::baseUrl() const {
    return d->baseUrl();
}

void SampleService::setUser(const QString& user, SampleUser site) {
    d->site.setUser(user, std::move(site));
}

void SampleService::addNewArticles(const QString& user, const QList<SampleArticle>& newestFirst) {
    d->site.addNewArticles(user, newestFirst);
}

void SampleService::generate(const QString& user, int articles, int pictures, int ownPictures) {
    std::map<std::string, QByteArray> files;
    // Built in a local map first, so requests see the earlier content until one call hands over
    // the user and the files.
    SampleUser site =
        generateUser(user, articles, pictures, files, d->options.articlePictures, ownPictures);
    d->site.addGenerated(user, std::move(site), std::move(files));
}

void SampleService::setFile(const std::string& path, QByteArray bytes) {
    d->site.setFile(path, std::move(bytes));
}

QByteArray SampleService::file(const std::string& path) const {
    return d->site.file(path);
}

SampleUser SampleService::user(const QString& user) const {
    return d->site.user(user);
}

void SampleService::setFault(const std::string& path, Fault fault) {
    d->faults.set(path, std::move(fault));
}

void SampleService::clearFaults() {
    d->faults.clear();
}

void SampleService::setBeforeAnswer(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(d->mutex);
    d->beforeAnswer = std::move(hook);
}

void SampleService::setLatencyMs(int ms) {
    std::lock_guard lock(d->mutex);
    d->options.latencyMs = ms;
}

std::vector<LoggedRequest> SampleService::requests() const {
    return d->stats.requests();
}

size_t SampleService::requestCount() const {
    return d->stats.served();
}

void SampleService::clearRequests() {
    d->stats.clear();
}

size_t SampleService::connectionCount() const {
    return d->stats.connections();
}

int SampleService::peakConcurrency() const {
    return d->stats.peakAnswering();
}

int SampleService::answering() const {
    return d->stats.answering();
}

// The user name is percent-encoded as UTF-8, "春" as "%E6%98%A5", so the path can match logged
// paths and fault keys, which keep that encoding.
std::string SampleService::listPath(const QString& user, int page) {
    return service::listPage({}, encodedUser(user), page).toStdString();
}

std::string SampleService::articlePath(const QString& user, const QString& id) {
    return service::articlePage({}, encodedUser(user), id).toStdString();
}

std::string SampleService::albumPath(const QString& user, int page) {
    return service::albumPage({}, encodedUser(user), page).toStdString();
}

}  // namespace korvelin::sample
