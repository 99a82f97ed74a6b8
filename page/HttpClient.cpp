/*
 * Turns blocking GET calls from many threads into transfers on one libcurl multi handle. A
 * caller's request becomes a Transfer, is queued under the mutex and wakes the engine's thread,
 * which alone adds, drives and removes handles. The result travels back through the Transfer's
 * promise, on whose future the caller waits. Cancelling and stopping are flags under the same
 * mutex: a cancelled engine keeps its thread but refuses work for good, a stopping one ends the
 * thread.
 */
#include "page/HttpClient.h"

#include <curl/curl.h>

#include <cmath>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace korvelin {

// Only HttpStatus shows the status; a time-out that came after a 200 shows just its detail.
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
        case Kind::NotAListPage:
            return QStringLiteral("not a list page: no \"<div class=tit>\"");
        case Kind::Refused:
            return QStringLiteral("the service keeps refusing");
        case Kind::Other:
            break;
    }
    return detail;
}

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The function-local static makes the global set-up run once, even when several engines are built
// on different threads at once.
void ensureCurlGlobal() {
    static CurlGlobal once;
}

// Owned by a unique_ptr until the loop releases it into its active set. libcurl holds the address
// of this object and of its buffers, so it must stay in place while the transfer runs.
struct Transfer {
    CURL* easy = nullptr;
    QByteArray body;
    // Starts empty, which lets outcome() see that libcurl wrote no message and use the general
    // text for the code.
    char errorText[CURL_ERROR_SIZE] = {};
    bool followRedirects = true;
    std::promise<Fetched<QByteArray>> done;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

// Must return the full byte count: libcurl takes any other number as a write error and ends the
// transfer.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->body.append(data, qsizetype(size * count));
    return size * count;
}

// The grouping decides about retries: PageAccess::isTransient() accepts Connection, Timeout and
// Truncated, but not Redirects or Other.
FetchError::Kind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return FetchError::Kind::Timeout;
        case CURLE_PARTIAL_FILE:
        case CURLE_BAD_CONTENT_ENCODING:
            return FetchError::Kind::Truncated;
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
    // The thread starts last because loop() uses the multi handle at once, and configure() needs
    // the header list for every request.
    explicit Engine(HttpLimits limits) : limits_(limits) {
        ensureCurlGlobal();
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 128L);
        // Replace libcurl's own Accept; ask for the body without compression.
        headers_ = curl_slist_append(headers_, "Accept: text/html, */*");
        headers_ = curl_slist_append(headers_, "Accept-Encoding: identity");
        thread_ = std::thread([this] { loop(); });
    }

    // The order matters: the flag and the wake-up let the loop answer every open promise and
    // detach its handles, and only after the join may the multi handle and the headers those
    // transfers pointed to be freed.
    ~Engine() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_multi_cleanup(multi_);
        curl_slist_free_all(headers_);
    }

    std::future<Fetched<QByteArray>> submit(const QString& url, const RequestOptions& options) {
        auto t = std::make_unique<Transfer>();
        t->followRedirects = options.followRedirects;
        // Taken before the Transfer is queued, since the loop may finish and delete it before
        // submit() returns.
        auto future = t->done.get_future();
        t->easy = curl_easy_init();
        if (!t->easy) {
            t->done.set_value(FetchError{FetchError::Kind::Other, 0, QStringLiteral("no handle")});
            return future;
        }
        configure(*t, url.toUtf8(), options);
        {
            std::lock_guard lock(mutex_);
            // Checked under the lock that guards the push, so nothing can enter the queue after
            // the loop's last look at it and leave its caller waiting forever.
            if (cancelled_ || stopping_) {
                t->done.set_value(FetchError{FetchError::Kind::Cancelled});
                return future;
            }
            pending_.push_back(std::move(t));
        }
        // Without this the loop could sit in its poll for up to a second before seeing the new
        // transfer.
        curl_multi_wakeup(multi_);
        return future;
    }

    void cancelAll() {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        curl_multi_wakeup(multi_);
    }

private:
    void configure(Transfer& t, const QByteArray& url, const RequestOptions& options) {
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        // The raw address stays valid when the unique_ptr moves through the queue; the loop uses
        // it to get from a finished handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // Keeps libcurl from using signals for time-outs, which does not work in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(limits_.maxRedirects));
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
        if (!options.referer.isEmpty())
            curl_easy_setopt(e, CURLOPT_REFERER, options.referer.constData());
        // Rounded up so that a tiny limit does not become 0, which libcurl reads as its default:
        // 0.0004 s gives 1 ms.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         long(std::ceil(limits_.connectTimeoutSeconds * 1000)));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds, at least 1, because 0 would switch the stall check off: 2.5 s becomes 3.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, long(std::ceil(limits_.stallTimeoutSeconds))));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    }

    void loop() {
        std::unordered_set<Transfer*> active;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> incoming;
            bool cancel = false;
            bool stopping = false;
            {
                std::lock_guard lock(mutex_);
                // Takes the whole queue at once, so that promises and libcurl calls are handled
                // without holding the lock.
                incoming.swap(pending_);
                stopping = stopping_;
                cancel = cancelled_ || stopping_;
            }
            for (auto& t : incoming) {
                if (cancel) {
                    t->done.set_value(FetchError{FetchError::Kind::Cancelled});
                    continue;
                }
                curl_multi_add_handle(multi_, t->easy);
                active.insert(t.release());
            }
            // After cancelAll() this branch runs on every round while the loop lives on; only
            // stopping leaves it. Each handle is detached from the multi handle before its
            // Transfer is deleted.
            if (cancel) {
                for (Transfer* t : active) {
                    curl_multi_remove_handle(multi_, t->easy);
                    t->done.set_value(FetchError{FetchError::Kind::Cancelled});
                    delete t;
                }
                active.clear();
                if (stopping) break;
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                curl_multi_remove_handle(multi_, msg->easy_handle);
                active.erase(t);
                t->done.set_value(outcome(*t, msg->data.result));
                delete t;
            }
            // Sleeps until a socket is ready, a wake-up comes or a second has passed.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    // The status is read before the code is judged, so a transfer that broke off after its headers
    // still reports, say, 200 with its failure.
    static Fetched<QByteArray> outcome(Transfer& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t retryAfter = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_RETRY_AFTER, &retryAfter) != CURLE_OK)
            retryAfter = -1;
        if (code != CURLE_OK) {
            QString detail = QString::fromUtf8(t.errorText);
            if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
            return FetchError{kindOf(code), int(status), detail};
        }
        // With redirects off, a 3xx is the answer asked for and counts as success; with them on,
        // it is an HttpStatus failure.
        const bool success = (status >= 200 && status < 300) ||
                             (!t.followRedirects && status >= 300 && status < 400);
        if (!success) {
            FetchError error{FetchError::Kind::HttpStatus, int(status)};
            // libcurl reports 0 when the header is absent, so 0 leaves the field at -1.
            if (retryAfter > 0) error.retryAfterSeconds = double(retryAfter);
            return error;
        }
        return std::move(t.body);
    }

    HttpLimits limits_;
    // Other threads may only wake this handle; everything else on it belongs to the loop while
    // that runs.
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::mutex mutex_;
    // Guarded by mutex_, as are the two flags below.
    std::deque<std::unique_ptr<Transfer>> pending_;
    bool stopping_ = false;
    bool cancelled_ = false;
    std::thread thread_;
};

HttpClient::HttpClient(HttpLimits limits) : engine_(std::make_unique<Engine>(limits)) {}
// Defined here because unique_ptr needs the complete Engine to destroy it.
HttpClient::~HttpClient() = default;

Fetched<QByteArray> HttpClient::get(const QString& url, const RequestOptions& options) {
    return engine_->submit(url, options).get();
}

void HttpClient::cancelAll() {
    engine_->cancelAll();
}

}  // namespace korvelin
