// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HttpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <QByteArrayList>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "http/HtmlStart.h"
#include "util/SystemError.h"

namespace korvelin {

QString FetchError::reason() const {
    switch (kind) {
        case Kind::HttpStatus:
            return QStringLiteral("HTTP %1").arg(httpStatus);
        case Kind::Connection:
            return QStringLiteral("connection failed: %1").arg(detail);
        case Kind::Timeout:
            return QStringLiteral("timed out: %1").arg(detail);
        case Kind::Truncated:
            return QStringLiteral("truncated: %1").arg(detail);
        case Kind::Redirects:
            return QStringLiteral("too many redirects");
        case Kind::Cancelled:
            return QStringLiteral("cancelled");
        case Kind::TooLarge:
            return QStringLiteral("body larger than %1").arg(detail);
        case Kind::Encoding:
            return QStringLiteral("undecodable body: %1").arg(detail);
        case Kind::FileWrite:
            return QStringLiteral("cannot write the file: %1").arg(detail);
        case Kind::NotAListPage:
            return detail.isEmpty() ? QStringLiteral("not a list page: no \"<div class=tit>\"")
                                    : detail;
        case Kind::Refused:
            return QStringLiteral("the service keeps refusing");
        case Kind::NotAPicture:
            return QStringLiteral("an HTML page, not a picture: %1").arg(detail);
        case Kind::OffHost:
            return QStringLiteral("redirected to another host: %1").arg(detail);
        case Kind::OverBound:
        case Kind::Other:
            break;
    }
    return detail;
}

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensureCurlGlobal() {
    static CurlGlobal once;
}

using Clock = std::chrono::steady_clock;

// Scheme, host and port of an address as libcurl reads it, lower case: what a redirect is
// compared by. `base` resolves a relative address. Empty when it cannot be read.
QByteArray originOf(const char* address, const char* base = nullptr) {
    CURLU* url = curl_url();
    if (!url) return {};
    QByteArray origin;
    const unsigned flags = CURLU_URLENCODE | CURLU_ALLOW_SPACE;
    if ((!base || curl_url_set(url, CURLUPART_URL, base, flags) == CURLUE_OK) &&
        curl_url_set(url, CURLUPART_URL, address, flags) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            origin = (QByteArray(scheme) + "://" + host + ':' + port).toLower();
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(url);
    return origin;
}

// A transfer's result and, with a recorder, what went over the wire for it.
struct Finished {
    Fetched<Response> result;
    RecordedExchange hops;
    ExchangeRecorder* recorder = nullptr;
};

struct Transfer {
    CURL* easy = nullptr;
    QByteArray body;
    int fd = -1;  // the body goes to this file instead of `body`
    qint64 maxBytes = 0;
    bool followRedirects = true;
    bool refuseHtml = false;
    // The host redirects must keep to, as RequestOptions::stayOnHost; empty: any. Read into an
    // origin (see originOf) only when a redirect comes: most transfers have none.
    QByteArray stayOnHost;
    Clock::time_point started;
    char errorText[CURL_ERROR_SIZE] = {};

    // The answer whose header block came last: after redirects, the final one.
    int status = 0;
    qint64 declaredLength = -1;
    QByteArray contentEncoding;
    QByteArray contentType;
    QByteArray location;
    bool headerDone = false;            // its header block has ended
    HtmlStart htmlStart;                // of the kept body, when HTML is refused
    bool keepBody = false;              // its body is the result (otherwise read and dropped)
    qint64 received = 0;                // bytes of the kept body, after decoding
    qint64 dropped = 0;                 // bytes of a body not kept
    std::optional<FetchError> refusal;  // why a callback ended the transfer

    // Only with a recorder: each request of the transfer and its answer.
    ExchangeRecorder* recorder = nullptr;
    QString url;
    RecordedExchange hops;
    bool headEnded = false;  // the last hop's response head is whole (trailers are not kept)
    qint64 fileOffset = 0;   // where the body starts in `fd`

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

bool isSuccess(long status, bool followRedirects) {
    return (status >= 200 && status < 300) || (!followRedirects && status >= 300 && status < 400);
}

FetchError tooLarge(qint64 limit, qint64 declared = -1) {
    QString detail = formatByteCount(limit);
    if (declared >= 0) detail += QStringLiteral(" (Content-Length %1)").arg(declared);
    return {FetchError::Kind::TooLarge, 0, detail};
}

// The answer's head goes to the last request's hop; a 1xx interim answer is replaced by the
// one after it.
void recordHeader(Transfer& t, const char* data, size_t n, const QByteArray& line) {
    if (t.hops.empty()) return;
    RecordedHop& hop = t.hops.back();
    if (line.startsWith("HTTP/")) {
        hop.responseHead.clear();
        t.headEnded = false;
    }
    if (t.headEnded) return;
    hop.responseHead.append(data, qsizetype(n));
    t.headEnded = line.isEmpty();
}

// Keeps the start of a body that is not taken (a redirect's or an error page) for the recorder.
void recordDroppedBody(Transfer& t, const char* data, size_t n, bool overCap) {
    if (t.hops.empty()) return;
    RecordedHop& hop = t.hops.back();
    const qint64 room = HttpClient::kRecordedBodyCap - hop.body.size();
    const qint64 taken = std::min<qint64>(room, qint64(n));
    if (taken > 0) hop.body.append(data, qsizetype(taken));
    hop.bodyLength = hop.body.size();
    if (taken < qint64(n) || overCap) hop.bodyCut = true;
}

// Each request's head as sent starts a hop: which address, which server, when.
int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_OUT) return 0;
    auto& t = *static_cast<Transfer*>(user);
    const QByteArrayView head(data, qsizetype(size));
    const qsizetype lineEnd = head.indexOf('\n');
    const bool requestLine = lineEnd > 0 && head.first(lineEnd).contains(" HTTP/");
    if (requestLine || t.hops.empty()) {
        RecordedHop hop;
        const char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        hop.url = url && *url ? QString::fromUtf8(url) : t.url;
        const char* ip = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip)
            hop.ipAddress = QByteArray(ip);
        hop.sentAtMicroseconds = microsecondsNow();
        t.hops.push_back(std::move(hop));
        t.headEnded = false;
    }
    t.hops.back().requestHead.append(head);
    return 0;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (t.recorder) recordHeader(t, data, n, line);
    if (line.startsWith("HTTP/")) {  // a new answer: a redirect, an interim or the final one
        t.status = line.split(' ').value(1).toInt();
        t.declaredLength = -1;
        t.contentEncoding.clear();
        t.contentType.clear();
        t.location.clear();
        t.headerDone = false;
        t.keepBody = false;
        t.dropped = 0;
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool ok = false;
        if (name == "content-length") {
            const qint64 length = value.toLongLong(&ok);
            if (ok) t.declaredLength = length;
        } else if (name == "content-encoding") {
            t.contentEncoding = value;
        } else if (name == "content-type") {
            t.contentType = value;
        } else if (name == "location" && t.location.isEmpty()) {  // libcurl takes the first
            t.location = value;
        }
        return n;
    }
    if (line.isEmpty()) {  // end of the header block
        t.headerDone = true;
        // Checked before libcurl follows it, so nothing is asked of the other host.
        if (!t.stayOnHost.isEmpty() && t.followRedirects && t.status >= 300 && t.status < 400 &&
            !t.location.isEmpty()) {
            const char* current = nullptr;
            curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &current);
            QByteArray stayOn = originOf(t.stayOnHost.constData());
            // A host that cannot be read lets no redirect through.
            if (stayOn.isEmpty()) stayOn = "-";
            if (originOf(t.location.constData(), current) != stayOn) {
                t.refusal =
                    FetchError{FetchError::Kind::OffHost, t.status, QString::fromUtf8(t.location)};
                return 0;
            }
        }
        t.keepBody = isSuccess(t.status, t.followRedirects);
        // Refused before a byte of the body is read.
        if (t.keepBody && t.declaredLength > t.maxBytes) {
            t.refusal = tooLarge(t.maxBytes, t.declaredLength);
            return 0;
        }
        // Room for the whole body at once: grown as it comes, a fat page is copied over and
        // over and for a moment held twice.
        if (t.keepBody && t.fd < 0 && t.declaredLength > 0) t.body.reserve(t.declaredLength);
        if (t.keepBody && t.refuseHtml && HtmlStart::isHtmlType(t.contentType)) {
            t.refusal = FetchError{
                FetchError::Kind::NotAPicture, t.status,
                QStringLiteral("Content-Type %1").arg(QString::fromLatin1(t.contentType))};
            return 0;
        }
    }
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t.keepBody) {
        // Error pages and redirect bodies are read to keep the connection, up to the cap.
        t.dropped += qint64(n);
        if (t.recorder) recordDroppedBody(t, data, n, t.dropped > t.maxBytes);
        return t.dropped > t.maxBytes ? 0 : n;
    }
    if (t.received + qint64(n) > t.maxBytes) {
        t.refusal = tooLarge(t.maxBytes);
        return 0;
    }
    if (t.refuseHtml) {
        t.htmlStart.feed(QByteArrayView(data, qsizetype(n)));
        if (t.htmlStart.isHtml()) {
            t.refusal = FetchError{FetchError::Kind::NotAPicture, t.status,
                                   QStringLiteral("the body starts like an HTML document")};
            return 0;
        }
    }
    if (t.fd >= 0) {
        for (size_t written = 0; written < n;) {
            const ssize_t w = ::write(t.fd, data + written, n - written);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                t.refusal = FetchError{FetchError::Kind::FileWrite, 0, systemReason(errno)};
                return 0;
            }
            written += size_t(w);
        }
    } else {
        t.body.append(data, qsizetype(n));
    }
    t.received += qint64(n);
    return n;
}

// What the recorder is handed for a transfer that has ended with `result`.
RecordedExchange takeHops(Transfer& t, const Fetched<Response>& result) {
    if (!t.recorder) return {};
    const bool whole = result.ok() || result.error().kind == FetchError::Kind::HttpStatus;
    if (t.hops.empty()) {
        // No request went out: a connection that failed is worth a note, a cancel is not.
        if (whole || result.error().kind == FetchError::Kind::Cancelled) return {};
        RecordedHop hop;
        hop.url = t.url;
        hop.sentAtMicroseconds = microsecondsNow();
        hop.failure = result.error().reason();
        return {std::move(hop)};
    }
    RecordedExchange hops = std::move(t.hops);
    for (size_t i = 0; i + 1 < hops.size(); ++i)
        if (hops[i].responseHead.isEmpty())  // libcurl sent it again on a new connection
            hops[i].failure = QStringLiteral("no answer; the request was sent again");
    RecordedHop& last = hops.back();
    if (!whole) {
        last.failure = result.error().reason();
    } else if (t.keepBody) {
        last.bodyCut = false;
        last.bodyLength = t.received;
        if (t.fd >= 0) {
            last.bodyFd = t.fd;
            last.bodyOffset = t.fileOffset;
        } else {
            last.body = result.ok() ? result->body : t.body;  // shared, not copied
        }
    }
    return hops;
}

FetchError::Kind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return FetchError::Kind::Timeout;
        case CURLE_PARTIAL_FILE:
            return FetchError::Kind::Truncated;
        case CURLE_BAD_CONTENT_ENCODING:
            return FetchError::Kind::Encoding;
        case CURLE_TOO_MANY_REDIRECTS:
            return FetchError::Kind::Redirects;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return FetchError::Kind::Connection;
        default:
            return FetchError::Kind::Other;
    }
}

}  // namespace

class HttpClient::Engine {
public:
    explicit Engine(HttpLimits limits) : limits_(limits) {
        ensureCurlGlobal();
        // Replace libcurl's own Accept; ask for the body without compression.
        headers_ = curl_slist_append(headers_, "Accept: text/html, */*");
        headers_ = curl_slist_append(headers_, "Accept-Encoding: identity");
    }

    ~Engine() {
        // Every call has returned: no slot is in use.
        for (CURLM* slot : slots_) curl_multi_cleanup(slot);
        curl_slist_free_all(headers_);
    }

    // Performs the transfer on the calling thread, on a slot of its own: no other thread is
    // woken to run it or to hand it back.
    Finished perform(const QString& url, const RequestOptions& options, int fd) {
        Transfer t;
        t.followRedirects = options.followRedirects;
        t.refuseHtml = options.refuseHtml;
        t.stayOnHost = options.stayOnHost.toUtf8();
        t.maxBytes = std::max<qint64>(0, options.maxBodyBytes);
        t.fd = fd;
        t.recorder = options.recorder ? options.recorder : recorder_.load();
        if (t.recorder) {
            t.url = url;
            if (fd >= 0) t.fileOffset = std::max<qint64>(0, ::lseek(fd, 0, SEEK_CUR));
        }
        t.easy = curl_easy_init();
        if (!t.easy) return {FetchError{FetchError::Kind::Other, 0, QStringLiteral("no handle")}};
        configure(t, url.toUtf8(), options);
        if (cancelled_.load()) return {FetchError{FetchError::Kind::Cancelled}};
        CURLM* slot = takeSlot();
        if (!slot) return {FetchError{FetchError::Kind::Other, 0, QStringLiteral("no handle")}};
        t.started = Clock::now();
        curl_multi_add_handle(slot, t.easy);
        std::optional<Fetched<Response>> result;
        while (!result) {
            int running = 0;
            curl_multi_perform(slot, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(slot, &queued))
                if (msg->msg == CURLMSG_DONE) result = outcome(t, msg->data.result);
            if (result) break;
            // A cancel after this look wakes the poll below.
            if (cancelled_.load()) {
                result = FetchError{FetchError::Kind::Cancelled};
                break;
            }
            curl_multi_poll(slot, nullptr, 0, 1000, nullptr);
        }
        curl_multi_remove_handle(slot, t.easy);
        returnSlot(slot);
        RecordedExchange hops = takeHops(t, *result);
        return {std::move(*result), std::move(hops), t.recorder};
    }

    void setRecorder(ExchangeRecorder* recorder) { recorder_.store(recorder); }

    void cancelAll() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        for (CURLM* slot : slots_) curl_multi_wakeup(slot);
    }

private:
    // A multi handle no other call uses meanwhile; its connections stay open for the next call
    // that takes it. Null when libcurl cannot make one.
    CURLM* takeSlot() {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            CURLM* slot = idle_.back();  // the most recently used: its connection is warm
            idle_.pop_back();
            return slot;
        }
        CURLM* slot = curl_multi_init();
        if (!slot) return nullptr;
        // The blog host, the photo host and a redirect's target.
        curl_multi_setopt(slot, CURLMOPT_MAXCONNECTS, 8L);
        slots_.push_back(slot);
        return slot;
    }

    void returnSlot(CURLM* slot) {
        std::lock_guard lock(mutex_);
        idle_.push_back(slot);
    }

    void configure(Transfer& t, const QByteArray& url, const RequestOptions& options) {
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(limits_.maxRedirects));
        curl_easy_setopt(e, CURLOPT_USERAGENT, limits_.userAgent.constData());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
        if (!options.referer.isEmpty())
            curl_easy_setopt(e, CURLOPT_REFERER, options.referer.constData());
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         long(std::ceil(limits_.connectTimeoutSeconds * 1000)));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, long(std::ceil(limits_.stallTimeoutSeconds))));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::ceil(limits_.maxTimeSeconds * 1000)));
        // Setting an encoding turns on libcurl's decoding of whatever Content-Encoding comes
        // back; the Accept-Encoding header sent is still the one in headers_.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "identity");
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        if (t.recorder) {
            // The request heads as sent come only through the debug callback.
            curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, onDebug);
            curl_easy_setopt(e, CURLOPT_DEBUGDATA, &t);
            curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
        }
    }

    Fetched<Response> outcome(Transfer& t, CURLcode code) const {
        if (t.refusal) return *t.refusal;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t retryAfter = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_RETRY_AFTER, &retryAfter) != CURLE_OK)
            retryAfter = -1;
        const bool success = isSuccess(status, t.followRedirects);
        // A dropped error page that ran past the cap ends in a write error: the status tells.
        if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && !success)) {
            QString detail = QString::fromUtf8(t.errorText);
            if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
            const auto elapsed = std::chrono::duration<double>(Clock::now() - t.started).count();
            // libcurl's clock and ours differ by a little.
            if (code == CURLE_OPERATION_TIMEDOUT && elapsed + 0.05 >= limits_.maxTimeSeconds)
                detail = QStringLiteral(
                             "not done within the %1 s limit on a whole transfer "
                             "(%2 bytes of the body received)")
                             .arg(limits_.maxTimeSeconds)
                             .arg(t.received);
            // libcurl's decoders report some broken streams as a write error; ours never fail
            // a kept body without a refusal.
            const FetchError::Kind kind = code == CURLE_WRITE_ERROR && !t.contentEncoding.isEmpty()
                                              ? FetchError::Kind::Encoding
                                              : kindOf(code);
            if (kind == FetchError::Kind::Encoding)
                detail = QStringLiteral("Content-Encoding \"%1\": %2")
                             .arg(QString::fromLatin1(t.contentEncoding), detail);
            // libcurl refuses a header line over its limit as if memory had run out.
            if (code == CURLE_OUT_OF_MEMORY && !t.headerDone)
                detail = QStringLiteral("response header too large (a line over %1)")
                             .arg(formatByteCount(CURL_MAX_HTTP_HEADER));
            return FetchError{kind, int(status), detail};
        }
        if (!success) {
            FetchError error{FetchError::Kind::HttpStatus, int(status)};
            if (retryAfter > 0) error.retryAfterSeconds = double(retryAfter);
            return error;
        }
        Response response;
        response.body = std::move(t.body);
        response.bodyBytes = t.received;
        response.status = int(status);
        const char* type = nullptr;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            response.contentType = QByteArray(type);
        return response;
    }

    HttpLimits limits_;
    curl_slist* headers_ = nullptr;
    std::mutex mutex_;
    std::vector<CURLM*> slots_;  // every slot made, for cancelAll and the end
    std::vector<CURLM*> idle_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<ExchangeRecorder*> recorder_ = nullptr;
};

HttpClient::HttpClient(HttpLimits limits) : engine_(std::make_unique<Engine>(limits)) {}
HttpClient::~HttpClient() = default;

namespace {

// Hands the transfer to the recorder while a body file is as it left it.
Fetched<Response> recorded(Finished done) {
    if (done.recorder && !done.hops.empty()) {
        done.recorder->record(done.hops);
        done.hops.clear();  // before the caller gets the body: it stays unshared
    }
    return std::move(done.result);
}

}  // namespace

Fetched<Response> HttpClient::get(const QString& url, const RequestOptions& options) {
    return recorded(engine_->perform(url, options, -1));
}

Fetched<Response> HttpClient::getToFile(const QString& url, int fd, const RequestOptions& options) {
    if (fd < 0) return FetchError{FetchError::Kind::FileWrite, 0, QStringLiteral("no file")};
    return recorded(engine_->perform(url, options, fd));
}

void HttpClient::setRecorder(ExchangeRecorder* recorder) {
    engine_->setRecorder(recorder);
}

QString formatByteCount(qint64 bytes) {
    constexpr qint64 KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    if (bytes >= GiB && bytes % GiB == 0) return QStringLiteral("%1 GiB").arg(bytes / GiB);
    if (bytes >= MiB && bytes % MiB == 0) return QStringLiteral("%1 MiB").arg(bytes / MiB);
    if (bytes >= KiB && bytes % KiB == 0) return QStringLiteral("%1 KiB").arg(bytes / KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

void HttpClient::cancelAll() {
    engine_->cancelAll();
}

}  // namespace korvelin
