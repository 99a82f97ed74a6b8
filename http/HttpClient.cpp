// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HttpClient.h"

#include <curl/curl.h>

#include <QByteArrayList>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "http/ExchangeCapture.h"
#include "http/HtmlStart.h"
#include "http/HttpHead.h"
#include "util/WriteAll.h"

namespace korvelin {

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

struct Transfer {
    CURL* easy = nullptr;  // the slot's, for this transfer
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
    bool headerDone = false;         // its header block has ended
    HtmlStart htmlStart;             // of the kept body, when HTML is refused
    bool keepBody = false;           // its body is the result (otherwise read and dropped)
    qint64 received = 0;             // bytes of the kept body, after decoding
    qint64 dropped = 0;              // bytes of a body not kept
    std::optional<Failure> refusal;  // why a callback ended the transfer

    // Only with a listener: what goes over the wire for it.
    std::optional<ExchangeCapture> capture;
    const std::function<bool()>* beforeEachRequest = nullptr;  // RequestOptions'
};

bool isSuccess(long status, bool followRedirects) {
    return (status >= 200 && status < 300) || (!followRedirects && status >= 300 && status < 400);
}

Failure tooLarge(qint64 limit, qint64 declared = -1) {
    QString detail = formatByteCount(limit);
    if (declared >= 0) detail += QStringLiteral(" (Content-Length %1)").arg(declared);
    return transferFailure(Failure::TooLarge, detail);
}

// Each request's head as sent, for the capture.
int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (type != CURLINFO_HEADER_OUT || !t.capture) return 0;
    const char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    const char* ip = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK) ip = nullptr;
    t.capture->requestHead(QByteArrayView(data, qsizetype(size)),
                           url && *url ? QString::fromUtf8(url) : QString(),
                           ip ? QByteArray(ip) : QByteArray());
    return 0;
}

// Each request, once its connection is made and just before it is sent.
int onRequestReady(void* user, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.beforeEachRequest && !(*t.beforeEachRequest)()) {
        t.refusal = transferFailure(Failure::Cancelled);
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArrayView line = QByteArrayView(data, qsizetype(n)).trimmed();
    if (t.capture) t.capture->responseLine(QByteArrayView(data, qsizetype(n)));
    if (line.startsWith("HTTP/")) {  // a new answer: a redirect, an interim or the final one
        t.status = statusOfLine(line);
        t.declaredLength = -1;
        t.contentEncoding.clear();
        t.contentType.clear();
        t.location.clear();
        t.headerDone = false;
        t.keepBody = false;
        t.dropped = 0;
        return n;
    }
    if (const auto [name, value] = headerField(line); !name.isEmpty()) {
        bool ok = false;
        if (sameName(name, "Content-Length")) {
            const qint64 length = value.toLongLong(&ok);
            if (ok) t.declaredLength = length;
        } else if (sameName(name, "Content-Encoding")) {
            t.contentEncoding = value.toByteArray();
        } else if (sameName(name, "Content-Type")) {
            t.contentType = value.toByteArray();
        } else if (sameName(name, "Location") && t.location.isEmpty()) {  // libcurl takes the first
            t.location = value.toByteArray();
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
                    transferFailure(Failure::OffHost, QString::fromUtf8(t.location), t.status);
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
            t.refusal = transferFailure(
                Failure::NotAPicture,
                QStringLiteral("Content-Type %1").arg(QString::fromLatin1(t.contentType)),
                t.status);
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
        if (t.capture)
            t.capture->droppedBody(QByteArrayView(data, qsizetype(n)), t.dropped > t.maxBytes);
        return t.dropped > t.maxBytes ? 0 : n;
    }
    if (t.received + qint64(n) > t.maxBytes) {
        t.refusal = tooLarge(t.maxBytes);
        return 0;
    }
    if (t.refuseHtml) {
        t.htmlStart.feed(QByteArrayView(data, qsizetype(n)));
        if (t.htmlStart.isHtml()) {
            t.refusal =
                transferFailure(Failure::NotAPicture,
                                QStringLiteral("the body starts like an HTML document"), t.status);
            return 0;
        }
    }
    if (t.fd >= 0) {
        if (Outcome written = writeAll(t.fd, QByteArrayView(data, qsizetype(n))); !written) {
            t.refusal = transferFailure(Failure::FileWrite, written.error().reason());
            return 0;
        }
    } else {
        t.body.append(data, qsizetype(n));
    }
    t.received += qint64(n);
    return n;
}

Failure::Code codeOf(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::Timeout;
        case CURLE_PARTIAL_FILE:
            return Failure::Truncated;
        case CURLE_BAD_CONTENT_ENCODING:
            return Failure::Encoding;
        case CURLE_TOO_MANY_REDIRECTS:
            return Failure::Redirects;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return Failure::Connection;
        default:
            return Failure::Other;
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
        for (const Slot& slot : slots_) {
            curl_multi_cleanup(slot.multi);
            curl_easy_cleanup(slot.easy);
        }
        curl_slist_free_all(headers_);
    }

    // Performs the transfer on the calling thread, on a slot of its own: no other thread is
    // woken to run it or to hand it back.
    Expected<Response> perform(const QString& url, const RequestOptions& options, int fd) {
        Transfer t;
        t.followRedirects = options.followRedirects;
        t.refuseHtml = options.refuseHtml;
        t.stayOnHost = options.stayOnHost.toUtf8();
        t.maxBytes = std::max<qint64>(0, options.maxBodyBytes);
        t.fd = fd;
        if (options.beforeEachRequest) t.beforeEachRequest = &options.beforeEachRequest;
        if (ExchangeListener* listener = options.listener ? options.listener : listener_.load())
            t.capture.emplace(*listener, url, fd);
        if (cancelled_.load()) return transferFailure(Failure::Cancelled);
        const std::optional<Slot> taken = takeSlot();
        if (!taken) return transferFailure(Failure::Other, QStringLiteral("no handle"));
        CURLM* slot = taken->multi;
        // The slot's handle keeps its buffers and the options every transfer shares.
        t.easy = taken->easy;
        configure(t, url.toUtf8(), options);
        t.started = Clock::now();
        curl_multi_add_handle(slot, t.easy);
        std::optional<Expected<Response>> result;
        while (!result) {
            int running = 0;
            curl_multi_perform(slot, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(slot, &queued))
                if (msg->msg == CURLMSG_DONE) result = outcome(t, msg->data.result);
            if (result) break;
            // A cancel after this look wakes the poll below.
            if (cancelled_.load()) {
                result = transferFailure(Failure::Cancelled);
                break;
            }
            curl_multi_poll(slot, nullptr, 0, 1000, nullptr);
        }
        curl_multi_remove_handle(slot, t.easy);
        returnSlot(*taken);
        // Before the caller gets the result: a body file is as the transfer left it.
        if (t.capture) t.capture->finish(*result, t.keepBody, t.received, t.body);
        return std::move(*result);
    }

    void setListener(ExchangeListener* listener) { listener_.store(listener); }

    void cancelAll() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        for (const Slot& slot : slots_) curl_multi_wakeup(slot.multi);
    }

private:
    // A multi handle and an easy handle no other call uses meanwhile; the connections stay open
    // for the next call that takes them.
    struct Slot {
        CURLM* multi = nullptr;
        CURL* easy = nullptr;
    };

    // None when libcurl cannot make the handles.
    std::optional<Slot> takeSlot() {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            const Slot slot = idle_.back();  // the most recently used: its connection is warm
            idle_.pop_back();
            return slot;
        }
        Slot slot{curl_multi_init(), curl_easy_init()};
        if (!slot.multi || !slot.easy) {
            if (slot.multi) curl_multi_cleanup(slot.multi);
            if (slot.easy) curl_easy_cleanup(slot.easy);
            return std::nullopt;
        }
        // The blog host, the photo host and a redirect's target.
        curl_multi_setopt(slot.multi, CURLMOPT_MAXCONNECTS, 8L);
        configureShared(slot.easy);
        slots_.push_back(slot);
        return slot;
    }

    void returnSlot(const Slot& slot) {
        std::lock_guard lock(mutex_);
        idle_.push_back(slot);
    }

    // The options every transfer of the engine shares, set once per handle.
    void configureShared(CURL* e) const {
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(limits_.maxRedirects));
        if (!limits_.userAgent.isEmpty())
            curl_easy_setopt(e, CURLOPT_USERAGENT, limits_.userAgent.constData());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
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
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, onDebug);
    }

    // The options of this transfer: each one is set, or cleared, every time, as the handle keeps
    // what the transfer before it set.
    static void configure(Transfer& t, const QByteArray& url, const RequestOptions& options) {
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_REFERER,
                         options.referer.isEmpty() ? nullptr : options.referer.constData());
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        // The request heads as sent come only through the debug callback.
        curl_easy_setopt(e, CURLOPT_DEBUGDATA, &t);
        curl_easy_setopt(e, CURLOPT_VERBOSE, t.capture ? 1L : 0L);
        const curl_prereq_callback ready = t.beforeEachRequest ? onRequestReady : nullptr;
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, ready);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    }

    Expected<Response> outcome(Transfer& t, CURLcode code) const {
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
            const Failure::Code failed = code == CURLE_WRITE_ERROR && !t.contentEncoding.isEmpty()
                                             ? Failure::Encoding
                                             : codeOf(code);
            if (failed == Failure::Encoding)
                detail = QStringLiteral("Content-Encoding \"%1\": %2")
                             .arg(QString::fromLatin1(t.contentEncoding), detail);
            // libcurl refuses a header line over its limit as if memory had run out.
            if (code == CURLE_OUT_OF_MEMORY && !t.headerDone)
                detail = QStringLiteral("response header too large (a line over %1)")
                             .arg(formatByteCount(CURL_MAX_HTTP_HEADER));
            return transferFailure(failed, detail, int(status));
        }
        if (!success) {
            Failure error = transferFailure(Failure::HttpStatus, {}, int(status));
            if (retryAfter > 0) error.setRetryAfterSeconds(double(retryAfter));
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
    std::vector<Slot> slots_;  // every slot made, for cancelAll and the end
    std::vector<Slot> idle_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<ExchangeListener*> listener_ = nullptr;
};

HttpClient::HttpClient(HttpLimits limits) : engine_(std::make_unique<Engine>(limits)) {}
HttpClient::~HttpClient() = default;

Expected<Response> HttpClient::get(const QString& url, const RequestOptions& options) {
    return engine_->perform(url, options, -1);
}

Expected<Response> HttpClient::getToFile(const QString& url, int fd,
                                         const RequestOptions& options) {
    if (fd < 0) return transferFailure(Failure::FileWrite, QStringLiteral("no file"));
    return engine_->perform(url, options, fd);
}

void HttpClient::setListener(ExchangeListener* listener) {
    engine_->setListener(listener);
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
