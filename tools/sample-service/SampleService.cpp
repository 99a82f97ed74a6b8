// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleService.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "service/Gbk.h"
#include "service/ServiceAddress.h"
#include "util/Deflater.h"

namespace korvelin::sample {

namespace {

// The site's own name, after the last "_" of every page title.
const QString kSiteName = QStringLiteral("示例博客");

// The packaged httplib is a compiled library that listens with a backlog of 5 whatever the
// header's CPPHTTPLIB_LISTEN_BACKLOG says: a burst of connections would see dropped SYNs and wait
// a second each. Listening again on the bound socket deepens the queue.
constexpr int kListenBacklog = 1024;

// Made-up bodies go out in blocks of this size.
constexpr size_t kBlock = 64 * 1024;

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uchar(x)) == std::tolower(uchar(y));
           });
}

std::string gbk(const QString& text) {
    const QByteArray bytes = encodeGbk(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// httplib hides its connections; find ours by its local and peer ports.
int findConnection(int localPort, int remotePort) {
    for (int fd = 3; fd < 65536; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
        if (local.sin_family != AF_INET || ntohs(local.sin_port) != localPort) continue;
        len = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 &&
            ntohs(peer.sin_port) == remotePort)
            return fd;
    }
    return -1;
}

// Sends a TCP reset on a connection: disconnecting with AF_UNSPEC aborts it.
void resetConnection(int localPort, int remotePort) {
    const int fd = findConnection(localPort, remotePort);
    if (fd < 0) return;
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    if (connect(fd, &unspec, sizeof unspec) != 0) shutdown(fd, SHUT_RDWR);
}

// The server's pool of threads, counting the connections it is handed: one task per accepted
// connection, which then serves every request that comes over it.
class CountingQueue : public httplib::TaskQueue {
public:
    CountingQueue(size_t threads, std::atomic<size_t>& accepted)
        : pool_(threads), accepted_(accepted) {}
    void enqueue(std::function<void()> fn) override {
        ++accepted_;
        pool_.enqueue(std::move(fn));
    }
    void shutdown() override { pool_.shutdown(); }
    void on_idle() override { pool_.on_idle(); }

private:
    httplib::ThreadPool pool_;
    std::atomic<size_t>& accepted_;
};

// zlib compression as a stream: gzip framing or, for "deflate", zlib framing.
class Encoder {
public:
    explicit Encoder(bool gzip)
        : deflater_(Z_BEST_COMPRESSION, gzip ? Deflater::Framing::Gzip : Deflater::Framing::Zlib,
                    [this](QByteArrayView bytes) {
                        out_.append(bytes.data(), size_t(bytes.size()));
                        return true;
                    }) {}

    std::string push(const char* data, size_t size, bool finish) {
        out_.clear();
        deflater_.add(QByteArrayView(data, qsizetype(size)));
        if (finish) deflater_.finish();
        return std::exchange(out_, {});
    }

private:
    std::string out_;
    Deflater deflater_;
};

bool compresses(const QByteArray& encoding) {
    return encoding == "gzip" || encoding == "deflate";
}

std::string encode(const std::string& body, const QByteArray& encoding) {
    if (!compresses(encoding)) return body;
    return Encoder(encoding == "gzip").push(body.data(), body.size(), true);
}

// A block of page-like filler for made-up bodies.
const std::string& fillerBlock() {
    static const std::string block = [] {
        std::string b;
        const std::string line = "<p>0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n";
        while (b.size() < kBlock) b += line;
        b.resize(kBlock);
        return b;
    }();
    return block;
}

// A file's Content-Type: generated PNGs as what they are, everything else as the album's JPEGs.
std::string pictureType(const std::string& path) {
    return path.ends_with(".png") ? "image/png" : "image/jpeg";
}

QString encodedUser(const QString& user) {
    return QString::fromLatin1(QUrl::toPercentEncoding(user));
}

}  // namespace

std::string LoggedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name)) return v;
    return {};
}

bool LoggedRequest::hasHeader(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name)) return true;
    return false;
}

class SampleService::Impl {
public:
    explicit Impl(Options o) : options(std::move(o)) {
        const int threads = std::max(8, options.threads);
        server.new_task_queue = [this, threads] {
            return new CountingQueue(size_t(threads), connections);
        };
        server.set_keep_alive_max_count(100000);
        server.set_tcp_nodelay(true);
        server.set_keep_alive_timeout(10);
        server.set_payload_max_length(1 << 20);
        // The options callback sees the listening socket before it is bound.
        server.set_socket_options([this](socket_t sock) {
            httplib::default_socket_options(sock);
            listenSocket = sock;
        });
        server.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            handle(req, res);
        });
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        const std::string target = req.target.substr(0, req.target.find('?'));
        // For the benchmark; not logged: requests served, and the addresses peers are fed.
        if (target == "/_stats") {
            res.set_content(std::to_string(requestCount()), "text/plain");
            return;
        }
        if (target.rfind("/_articles/", 0) == 0 || target.rfind("/_pictures/", 0) == 0) {
            res.set_content(addressList(target), "text/plain");
            return;
        }
        std::optional<Fault> fault;
        int latency;
        std::function<void(const std::string&)> beforeAnswer;
        {
            std::lock_guard lock(mutex);
            LoggedRequest logged{target, {}};
            for (const auto& [k, v] : req.headers)
                if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" &&
                    k != "LOCAL_PORT")
                    logged.headers.emplace_back(k, v);
            log.push_back(std::move(logged));
            ++served;
            auto it = faults.find(target);
            if (it == faults.end()) it = faults.find("*");
            if (it != faults.end() && it->second.times != 0) {
                fault = it->second;
                if (it->second.times > 0) --it->second.times;
            }
            latency = options.latencyMs;
            beforeAnswer = this->beforeAnswer;
        }
        if (beforeAnswer) beforeAnswer(target);
        struct InFlight {
            Impl& d;
            explicit InFlight(Impl& impl) : d(impl) {
                std::lock_guard lock(d.mutex);
                d.peakInFlight = std::max(d.peakInFlight, ++d.inFlight);
            }
            ~InFlight() {
                std::lock_guard lock(d.mutex);
                --d.inFlight;
            }
        } inFlight(*this);
        if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
        if (fault && applyFault(*fault, req, target, res)) return;
        serveContent(target, res);
        if (fault) alterContent(*fault, res);
    }

    // Sleeps `ms`; false when the service stops meanwhile.
    bool pause(int ms) {
        std::unique_lock lock(mutex);
        return !stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    bool halted() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Faults that change the page served.
    void alterContent(const Fault& fault, httplib::Response& res) {
        const std::string type = res.get_header_value("Content-Type");
        switch (fault.kind) {
            case Fault::Kind::InvalidGbk: {
                // Invalid lead/trail pairs right after <title>, the rest of the page intact.
                std::string body = res.body;
                const auto at = body.find("<title>");
                body.insert(at == std::string::npos ? 0 : at + 7, "\x81\x7F\xFF\x80");
                res.set_content(body, "text/html");
                break;
            }
            case Fault::Kind::SetCookie:
                res.set_header("Set-Cookie", "SID=0123456789ABCDEF; path=/");
                break;
            case Fault::Kind::LongHeader:
                res.set_header("X-Filler",
                               std::string(size_t(std::max<qint64>(0, fault.size)), 'a'));
                break;
            case Fault::Kind::Drip: {
                auto full = std::make_shared<std::string>(std::move(res.body));
                res.body.clear();
                res.headers.erase("Content-Type");
                const int interval = fault.intervalMs;
                res.set_content_provider(
                    full->size(), type,
                    [this, full, interval](size_t offset, size_t, httplib::DataSink& sink) {
                        return pause(interval) && sink.write(full->data() + offset, 1);
                    });
                break;
            }
            case Fault::Kind::Encoded:
                res.set_content(encode(res.body, fault.encoding), type);
                res.set_header("Content-Encoding", fault.encoding.toStdString());
                break;
            case Fault::Kind::Utf8Page: {
                QByteArray utf8 = decodeGbk(QByteArray::fromStdString(res.body)).toUtf8();
                utf8.replace("charset=gb2312", "charset=utf-8");
                res.set_content(utf8.toStdString(), "text/html; charset=utf-8");
                break;
            }
            case Fault::Kind::MislabelledGbk:
                res.set_content(res.body, "text/html; charset=utf-8");
                break;
            default:
                break;
        }
    }

    // What the path's own answer is declared as: a picture's, or a page's.
    std::string contentTypeOf(const std::string& target) {
        const std::string decoded =
            QUrl::fromPercentEncoding(QByteArray::fromStdString(target)).toStdString();
        std::lock_guard lock(mutex);
        return files.count(decoded) ? pictureType(decoded) : "text/html";
    }

    // A made-up body of `fault.size` bytes (endless when negative), produced block by block,
    // declared as `type`.
    void madeUpBody(const Fault& fault, const std::string& type, httplib::Response& res) {
        const qint64 size = fault.size;
        if (!fault.encoding.isEmpty())
            res.set_header("Content-Encoding", fault.encoding.toStdString());
        if (size >= 0 && fault.declareLength && !compresses(fault.encoding)) {
            res.set_content_provider(
                size_t(size), type, [](size_t, size_t length, httplib::DataSink& sink) {
                    return sink.write(fillerBlock().data(), std::min(kBlock, length));
                });
            return;
        }
        std::shared_ptr<Encoder> deflater;
        if (compresses(fault.encoding))
            deflater = std::make_shared<Encoder>(fault.encoding == "gzip");
        auto produced = std::make_shared<qint64>(0);  // bytes before compression
        res.set_chunked_content_provider(
            type, [this, size, deflater, produced](size_t, httplib::DataSink& sink) {
                if (halted()) return false;
                const size_t n =
                    size < 0 ? kBlock : size_t(std::min<qint64>(qint64(kBlock), size - *produced));
                *produced += qint64(n);
                const bool last = size >= 0 && *produced >= size;
                if (deflater) {
                    const std::string out = deflater->push(fillerBlock().data(), n, last);
                    if (!out.empty() && !sink.write(out.data(), out.size())) return false;
                } else if (n > 0 && !sink.write(fillerBlock().data(), n)) {
                    return false;
                }
                if (last) sink.done();
                return true;
            });
    }

    // Answers for faults that replace the page; false when the page is still to be served.
    bool applyFault(const Fault& fault, const httplib::Request& req, const std::string& target,
                    httplib::Response& res) {
        switch (fault.kind) {
            case Fault::Kind::Status:
                res.status = fault.status;
                if (fault.retryAfterSeconds >= 0)
                    res.set_header("Retry-After", std::to_string(fault.retryAfterSeconds));
                res.set_content("<html><body>error</body></html>", "text/html");
                return true;
            case Fault::Kind::Redirect:
                res.status = 302;
                res.set_header("Location", fault.location.toStdString());
                return true;
            case Fault::Kind::Body:
                res.set_content(fault.body.toStdString(), "text/html");
                return true;
            case Fault::Kind::Huge:
                madeUpBody(fault, contentTypeOf(target), res);
                return true;
            case Fault::Kind::Endless: {
                Fault endless = fault;
                endless.size = -1;
                madeUpBody(endless, contentTypeOf(target), res);
                return true;
            }
            case Fault::Kind::Maintenance:
                res.set_content(
                    gbk(QStringLiteral("<html><head><title>系统维护_%1</title></head><body>\r\n"
                                       "<p>系统维护中，请稍后再来。</p>\r\n</body></html>")
                            .arg(kSiteName)),
                    "text/html");
                return true;
            case Fault::Kind::Reset:
                resetConnection(req.local_port, req.remote_port);
                return true;
            case Fault::Kind::Hang: {
                std::unique_lock lock(mutex);
                stopped.wait_for(lock, std::chrono::seconds(120), [this] { return stopping; });
                return true;
            }
            case Fault::Kind::Truncated: {
                serveContent(target, res);
                auto full = std::make_shared<std::string>(res.body);
                const std::string type = res.get_header_value("Content-Type");
                res.body.clear();
                res.headers.erase("Content-Type");
                res.set_content_provider(full->size(), type,
                                         [full](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0) return false;
                                             sink.write(full->data(), full->size() / 2);
                                             return true;
                                         });
                return true;
            }
            case Fault::Kind::BrokenChunked: {
                serveContent(target, res);
                auto full = std::make_shared<std::string>(res.body);
                const std::string type = res.get_header_value("Content-Type");
                res.body.clear();
                res.headers.erase("Content-Type");
                res.set_chunked_content_provider(type,
                                                 [full](size_t offset, httplib::DataSink& sink) {
                                                     if (offset > 0) return false;
                                                     sink.write(full->data(), full->size() / 2);
                                                     return true;
                                                 });
                return true;
            }
            case Fault::Kind::InvalidGbk:
            case Fault::Kind::SetCookie:
            case Fault::Kind::LongHeader:
            case Fault::Kind::Drip:
            case Fault::Kind::Encoded:
            case Fault::Kind::Utf8Page:
            case Fault::Kind::MislabelledGbk:
                return false;
        }
        return false;
    }

    // Routes on the raw request target: the album segment is percent-encoded GBK, which a
    // decoded path would garble; user names are percent-decoded as UTF-8.
    void serveContent(const std::string& target, httplib::Response& res) {
        QStringList parts = QString::fromLatin1(target).split(u'/');
        const QString album = parts.size() > 3 ? parts[3] : QString();
        for (QString& part : parts) part = QUrl::fromPercentEncoding(part.toLatin1());
        // parts[0] is empty: the target begins with a slash.
        std::lock_guard lock(mutex);
        const std::string decoded =
            QUrl::fromPercentEncoding(QByteArray::fromStdString(target)).toStdString();
        if (auto it = files.find(decoded); it != files.end()) {
            res.set_content(it->second.toStdString(), pictureType(decoded));
            return;
        }
        // User names are matched without regard to case; pages show the name as registered.
        if (parts.size() > 1 && !users.count(parts[1]))
            for (const auto& [name, site] : users)
                if (name.compare(parts[1], Qt::CaseInsensitive) == 0) parts[1] = name;
        if (parts.size() == 5 && parts[2] == u"blog" && parts[3] == u"index")
            return listPage(parts[1], parts[4], res);
        if (parts.size() == 5 && parts[2] == u"blog" && parts[3] == u"item")
            return articlePage(parts[1], parts[4], res);
        if (parts.size() == 6 && parts[2] == u"album" && parts[4] == u"index" &&
            album.compare(QLatin1String(service::kDefaultAlbumSegment), Qt::CaseInsensitive) == 0)
            return albumPage(parts[1], parts[5], res);
        if (parts.size() == 3 && parts[2] == u"blog") {
            res.set_content(gbk(QStringLiteral("<html><head><title>%1的博客</title></head>"
                                               "<body>欢迎</body></html>")
                                    .arg(parts[1])),
                            "text/html");
            return;
        }
        res.status = 404;
        res.set_content("<html><body>not found</body></html>", "text/html");
    }

    // The items [first, last) that page `pageText` of a list of `count` shows, `size` per page;
    // nullopt when the page number is no number. Pages past the end are empty or repeat the last.
    std::optional<std::pair<qsizetype, qsizetype>> pageRange(const QString& pageText,
                                                             qsizetype count, int size) const {
        bool ok = false;
        qsizetype page = pageText.toInt(&ok);
        if (!ok || page < 0) return std::nullopt;
        size = std::max(1, size);
        const qsizetype pages = (count + size - 1) / size;
        if (page >= pages && options.pastTheEnd == PastTheEnd::RepeatLast && pages > 0)
            page = pages - 1;
        return std::pair{std::min(count, page * size), std::min(count, (page + 1) * size)};
    }

    void listPage(const QString& user, const QString& pageText, httplib::Response& res) {
        auto site = users.find(user);
        if (site == users.end()) {
            res.status = 404;
            return;
        }
        const SampleUser& u = site->second;
        QList<SampleArticle> shown;
        if (u.endlessList) {
            bool ok = false;
            const qint64 page = pageText.toLongLong(&ok);
            if (!ok || page < 0) {
                res.status = 404;
                return;
            }
            if (u.terseList) {
                // Short relative links and nothing else: ~60 bytes a link.
                QByteArray html = "<html><body><div class=tit>list</div>";
                const QByteArray prefix =
                    "<div class=tit><a href=\"../item/e" + QByteArray::number(page) + 'x';
                for (int k = 0; k < std::max(1, options.pageSize); ++k)
                    html += prefix + QByteArray::number(k) + ".html\">x</a></div>";
                html += "</body></html>";
                res.set_content(html.toStdString(), "text/html");
                return;
            }
            for (int k = 0; k < std::max(1, options.pageSize); ++k)
                shown.append(endlessArticle(QStringLiteral("e%1x%2").arg(page).arg(k)));
        } else {
            // Without a pinned article the page is a slice of the blog: no copy of it per page.
            const SampleArticle* pinned = nullptr;
            QList<SampleArticle> others;
            if (!u.pinnedId.isEmpty()) {
                for (const auto& a : u.articles) {
                    if (a.id == u.pinnedId)
                        pinned = &a;
                    else
                        others.append(a);
                }
            } else {
                others = u.articles;  // shared, not copied
            }
            const auto range = pageRange(pageText, others.size(), options.pageSize);
            if (!range) {
                res.status = 404;
                return;
            }
            if (pinned) shown.append(*pinned);
            shown += others.mid(range->first, range->second - range->first);
        }
        QString html = QStringLiteral(
                           "<html><head><meta http-equiv=Content-Type content=\"text/html; "
                           "charset=gb2312\"><title>%1的博客_%2</title></head><body>\r\n"
                           "<div class=tit>文章列表</div>\r\n")
                           .arg(user, kSiteName);
        for (const auto& a : shown)
            html +=
                QStringLiteral(
                    "<div class=tit><a href=\"%1\" target=_blank>%2</a>"
                    "</div>\r\n<div class=date>2026-12-01</div>\r\n")
                    .arg(a.link.isEmpty() ? QStringLiteral("/%1/blog/item/%2.html").arg(user, a.id)
                                          : a.link,
                         a.title);
        html += QStringLiteral("</body></html>");
        res.set_content(gbk(html), "text/html");
    }

    static SampleArticle endlessArticle(const QString& id) {
        return {id, QStringLiteral("无尽的一篇 %1").arg(id), QString()};
    }

    void articlePage(const QString& user, const QString& file, httplib::Response& res) {
        auto site = users.find(user);
        if (site != users.end() && file.endsWith(u".html")) {
            const QString id = file.chopped(5);
            std::optional<SampleArticle> found;
            const auto index = articleIndex.find(user);
            if (index != articleIndex.end())
                if (const auto at = index->second.constFind(id); at != index->second.cend())
                    found = site->second.articles[*at];
            static const QRegularExpression endlessId(QStringLiteral("^e\\d+x\\d+$"));
            if (!found && site->second.endlessList && endlessId.match(id).hasMatch())
                found = endlessArticle(id);
            if (found) {
                const QString html =
                    QStringLiteral(
                        "<html><head><meta http-equiv=Content-Type "
                        "content=\"text/html; charset=gb2312\"><title>%1_%2_%3"
                        "</title></head><body>\r\n<div id=header>%2的博客</div>\r\n")
                        .arg(found->title, user, kSiteName) +
                    articleBody(*found) +
                    QStringLiteral(
                        "<div class=opt id=blogOpt><a href=#>浏览(12)</a></div>\r\n"
                        "</body></html>");
                res.set_content(gbk(html), "text/html");
                return;
            }
        }
        res.status = 404;
        res.set_content("<html><body>not found</body></html>", "text/html");
    }

    void albumPage(const QString& user, const QString& pageText, httplib::Response& res) {
        auto site = users.find(user);
        const auto range = site == users.end() ? std::nullopt
                                               : pageRange(pageText, site->second.albumLinks.size(),
                                                           options.albumPageSize);
        if (!range) {
            res.status = 404;
            return;
        }
        const QString photoHost = options.photoHost.isEmpty() ? baseUrl() : options.photoHost;
        QString html = QStringLiteral(
            "<html><head><title>默认相册</title></head><body>\r\n"
            "<script>var imgs=[\r\n");
        for (qsizetype i = range->first; i < range->second; ++i)
            html += QStringLiteral("{pid:%1,psrc:\"%2%3\",desc:\"照片\"},\r\n")
                        .arg(i)
                        .arg(photoHost, site->second.albumLinks[i]);
        html += QStringLiteral("];</script></body></html>");
        res.set_content(gbk(html), "text/html");
    }

    std::string addressList(const std::string& target) {
        const bool articles = target.rfind("/_articles/", 0) == 0;
        const QString user =
            QUrl::fromPercentEncoding(QByteArray::fromStdString(target.substr(11)));
        std::lock_guard lock(mutex);
        std::string out;
        auto site = users.find(user);
        if (site == users.end()) return out;
        if (articles) {
            for (const auto& a : site->second.articles)
                out += (baseUrl() + QString::fromStdString(articlePath(user, a.id))).toStdString() +
                       "\n";
        } else {
            for (const QString& link : site->second.albumLinks)
                out += service::pictureAddress(baseUrl(), user, service::pictureTail(link))
                           .toStdString() +
                       "\n";
        }
        return out;
    }

    size_t requestCount() {
        std::lock_guard lock(mutex);
        return served;
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(boundPort); }

    Options options;
    httplib::Server server;
    std::thread thread;
    int boundPort = 0;
    int listenSocket = -1;
    std::atomic<bool> listenEnded = false;
    std::atomic<size_t> connections = 0;  // accepted since the last clearRequests()

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable stopped;
    bool stopping = false;
    std::map<QString, SampleUser> users;
    // Where each article id first stands in its user's list: a 100,000-article blog is served
    // without a scan per request. Rebuilt whenever a user's articles change.
    std::map<QString, QHash<QString, qsizetype>> articleIndex;
    void indexArticles(const QString& user) {
        QHash<QString, qsizetype>& index = articleIndex[user];
        index.clear();
        const auto& articles = users[user].articles;
        for (qsizetype i = articles.size() - 1; i >= 0; --i) index.insert(articles[i].id, i);
    }
    std::map<std::string, QByteArray> files;
    std::map<std::string, Fault> faults;
    std::function<void(const std::string&)> beforeAnswer;
    std::vector<LoggedRequest> log;
    size_t served = 0;
    int inFlight = 0;
    int peakInFlight = 0;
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
    if (d->boundPort <= 0) return false;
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
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

int SampleService::port() const {
    return d->boundPort;
}
QString SampleService::baseUrl() const {
    return d->baseUrl();
}

void SampleService::setUser(const QString& user, SampleUser site) {
    std::lock_guard lock(d->mutex);
    d->users[user] = std::move(site);
    d->indexArticles(user);
}

void SampleService::addNewArticles(const QString& user, const QList<SampleArticle>& newestFirst) {
    std::lock_guard lock(d->mutex);
    auto& articles = d->users[user].articles;
    articles = newestFirst + articles;
    d->indexArticles(user);
}

void SampleService::generate(const QString& user, int articles, int pictures, int ownPictures) {
    std::map<std::string, QByteArray> files;
    SampleUser site =
        generateUser(user, articles, pictures, files, d->options.articlePictures, ownPictures);
    std::lock_guard lock(d->mutex);
    d->users[user] = std::move(site);
    d->indexArticles(user);
    d->files.merge(files);
}

void SampleService::setFile(const std::string& path, QByteArray bytes) {
    std::lock_guard lock(d->mutex);
    d->files[path] = std::move(bytes);
}

QByteArray SampleService::file(const std::string& path) const {
    std::lock_guard lock(d->mutex);
    auto it = d->files.find(path);
    return it == d->files.end() ? QByteArray() : it->second;
}

SampleUser SampleService::user(const QString& user) const {
    std::lock_guard lock(d->mutex);
    auto it = d->users.find(user);
    return it == d->users.end() ? SampleUser{} : it->second;
}

void SampleService::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(d->mutex);
    d->faults[path] = std::move(fault);
}

void SampleService::clearFaults() {
    std::lock_guard lock(d->mutex);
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
    std::lock_guard lock(d->mutex);
    return d->log;
}

size_t SampleService::requestCount() const {
    return d->requestCount();
}

void SampleService::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->log.clear();
    d->served = 0;
    d->peakInFlight = 0;
    d->connections = 0;
}

size_t SampleService::connectionCount() const {
    return d->connections;
}

int SampleService::peakConcurrency() const {
    std::lock_guard lock(d->mutex);
    return d->peakInFlight;
}

int SampleService::answering() const {
    std::lock_guard lock(d->mutex);
    return d->inFlight;
}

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
