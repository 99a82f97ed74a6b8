// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/PageAccess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "service/PageText.h"
#include "service/ServiceAddress.h"
#include "util/RegularFile.h"
#include "words/RunLines.h"

namespace korvelin {

PageAccess::PageAccess(HttpClient& http, const Settings& settings, std::stop_token stop)
    : http_(http),
      settings_(settings),
      stop_(stop),
      ownPacer_(std::make_unique<Pacer>(settings.jobs, stop, settings.refusalTimeoutSeconds,
                                        PaceShape{settings.maxRate})),
      pacer_(*ownPacer_),
      ownListPageSize_(std::make_unique<ListPageSize>(settings.listPageSize)),
      listPageSize_(*ownListPageSize_),
      onStop_(stop, [this] { http_.cancelAll(); }) {}

PageAccess::PageAccess(HostShare& share, const Settings& settings, std::stop_token stop)
    : http_(share.http()),
      settings_(settings),
      stop_(stop),
      pacer_(share.pacer()),
      listPageSize_(share.listPageSize()),
      onStop_(stop, [] {}) {}

void PageAccess::holdTicket(Pacer::Ticket ticket) {
    std::lock_guard lock(ticketMutex_);
    ticket_.emplace(std::move(ticket));
    holdsTicket_ = true;
}

bool PageAccess::isTransient(const Failure& error) {
    switch (error.code()) {
        case Failure::Connection:
        case Failure::Timeout:
        case Failure::Truncated:
        case Failure::WrongPage:
            return true;
        case Failure::HttpStatus:
            return error.httpStatus() >= 500 || error.httpStatus() == 429;
        default:
            return false;
    }
}

double PageAccess::backoffSeconds(int attempt) const {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    return settings_.retryDelaySeconds * std::ldexp(1.0, std::min(attempt, 10)) * jitter(random);
}

HttpLimits PageAccess::httpLimits(const Settings& settings) {
    HttpLimits limits;
    limits.userAgent = settings.userAgent.toUtf8();
    limits.connectTimeoutSeconds = settings.timeoutSeconds;
    limits.stallTimeoutSeconds = settings.timeoutSeconds;
    limits.maxTimeSeconds = settings.maxTimeSeconds;
    return limits;
}

RequestOptions PageAccess::pageOptions(const std::function<bool()>& paced) const {
    RequestOptions options;
    options.beforeEachRequest = paced;
    options.maxBodyBytes = settings_.maxPageBytes;
    // A page from elsewhere would be saved as the blog's; pictures may live on any host.
    options.stayOnHost = settings_.blogHost;
    options.listener = listener_;
    return options;
}

RequestOptions PageAccess::pictureOptions(const std::function<bool()>& paced) const {
    RequestOptions options;
    options.beforeEachRequest = paced;
    options.maxBodyBytes = settings_.maxPictureBytes;
    // An error page served with 200 in a picture's place is no picture to keep.
    options.refuseHtml = true;
    options.listener = listener_;
    return options;
}

template <typename T, typename Attempt, typename Read>
Expected<T> PageAccess::fetch(const QString& url, Pacer::Lane lane, const std::stop_token& abandon,
                              Attempt attempt, Read read) {
    // Cancelled though neither this access's stop nor the caller asked: a host shared with
    // other runs was stopped under this one, whose work is then not done.
    const auto noteCut = [this, &abandon](const Failure& error) {
        if (error.code() == Failure::Cancelled && !stop_.stop_requested() &&
            !abandon.stop_requested())
            cutShort_ = true;
    };
    const auto gaveUp = [this, &noteCut] {
        const Failure error =
            transferFailure(pacer_.refused() ? Failure::Refused : Failure::Cancelled);
        noteCut(error);
        return error;
    };
    // A shared pacer knows nothing of this run's stop: it ends the waits as the caller's
    // abandon does.
    std::stop_source either;
    const auto endWaits = [&either] { either.request_stop(); };
    std::stop_callback<std::function<void()>> byRun(stop_, endWaits);
    std::stop_callback<std::function<void()>> byCaller(abandon, endWaits);
    const std::stop_token waitsEnd = either.get_token();
    // With a rate, each request counts from when it goes out, once connected, and a redirect
    // is a request too.
    std::function<bool()> paced;
    if (pacer_.hasRate()) paced = [this, &waitsEnd] { return pacer_.startRequest(waitsEnd); };
    for (int tries = 0;; ++tries) {
        if (!pacer_.acquire(lane, waitsEnd, tries > 0)) return gaveUp();
        if (holdsTicket_.load(std::memory_order_relaxed) && holdsTicket_.exchange(false)) {
            std::lock_guard lock(ticketMutex_);
            ticket_.reset();
        }
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        Expected<T> result = [&]() -> Expected<T> {
            Expected<Response> answer = attempt(paced);
            if (!answer) return answer.error();
            status = answer.value().status;
            return read(std::move(answer).value());
        }();
        if (trace_) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            trace_(QStringLiteral("GET %1: %2, %3 s")
                       .arg(url, result ? QStringLiteral("HTTP %1").arg(status)
                                        : result.error().reason())
                       .arg(took.count(), 0, 'f', 3));
        }
        if (result) {
            pacer_.release(true, lane);
            return result;
        }
        const Failure& error = result.error();
        if (error.code() == Failure::Cancelled && pacer_.refused()) {
            pacer_.release(false, lane);
            return gaveUp();  // waiting for its turn to go out
        }
        const bool throttled = error.code() == Failure::HttpStatus &&
                               (error.httpStatus() == 429 || error.httpStatus() == 503);
        double wait = backoffSeconds(tries);
        if (error.retryAfterSeconds() >= 0)
            wait = std::min(error.retryAfterSeconds(), settings_.retryAfterCapSeconds);
        // A throttled answer pauses every request of the run, this one's next try included.
        if (throttled) pacer_.throttle(wait);
        // An answer that is no transient failure (a 404, say) shows the host answering: it does
        // not count toward giving the host up.
        const bool again = isTransient(error) && tries < settings_.retries;
        // A host that has never answered a request of the run, and gave this one no answer at
        // all in any of its tries, is down: given up at once, before anything else is asked.
        if (!again && noAnswer(error) && !pacer_.answered()) pacer_.giveUp();
        pacer_.release(!isTransient(error), lane, again);
        if (!again) {
            noteCut(error);
            return result;
        }
        if (trace_)
            trace_(QStringLiteral("retry %1/%2 in %3 s: %4 (%5)")
                       .arg(tries + 1)
                       .arg(settings_.retries)
                       .arg(wait, 0, 'f', 1)
                       .arg(url, error.reason()));
        if (!throttled && !pacer_.sleepFor(wait, waitsEnd)) {
            pacer_.dropRetry();
            return gaveUp();
        }
    }
}

template <typename T, typename Read>
Expected<T> PageAccess::fetchPage(const QString& url, Pacer::Lane lane,
                                  const std::stop_token& abandon, Read read) {
    return fetch<T>(
        url, lane, abandon,
        [&](const std::function<bool()>& paced) { return http_.get(url, pageOptions(paced)); },
        [&](Response answer) {
            // List pages fetched ahead arrive side by side; read one at a time, their decoded
            // text (twice their bytes) stands once, not once per page under way. Reading takes
            // a fraction of what the transfer took.
            std::unique_lock oneAtATime(listText_, std::defer_lock);
            if (lane == Pacer::Lane::List) oneAtATime.lock();
            QString text = decodePage(answer.body, answer.contentType);
            answer.body = QByteArray();  // a page's bytes go before its links are taken
            return read(std::move(text));
        });
}

Expected<QByteArray> PageAccess::pageBytes(const QString& url) {
    return fetch<QByteArray>(
        url, Pacer::Lane::Task, {},
        [&](const std::function<bool()>& paced) { return http_.get(url, pictureOptions(paced)); },
        [](Response answer) -> Expected<QByteArray> { return std::move(answer.body); });
}

Expected<qint64> PageAccess::downloadTo(const QString& url, int fd) {
    return fetch<qint64>(
        url, Pacer::Lane::Task, {},
        [&](const std::function<bool()>& paced) -> Expected<Response> {
            // Each try starts on an empty file, so a retry never leaves an earlier try's bytes.
            if (Outcome emptied = truncateTo(fd, 0); !emptied)
                return transferFailure(Failure::FileWrite, emptied.error().reason());
            return http_.getToFile(url, fd, pictureOptions(paced));
        },
        [](const Response& answer) -> Expected<qint64> { return answer.bodyBytes; });
}

Expected<QString> PageAccess::pageText(const QString& url) {
    return fetchPage<QString>(url, Pacer::Lane::Task, {},
                              [](QString page) -> Expected<QString> { return page; });
}

Expected<extract::Article> PageAccess::article(const QString& url) {
    auto page = pageText(url);
    if (!page) return page.error();
    return extract::article(page.value(), service::userOfArticle(url));
}

Expected<LinkList> PageAccess::articleLinks(const QString& url, std::stop_token abandon) {
    return fetchPage<LinkList>(
        url, Pacer::Lane::List, abandon, [this, &url](const QString& page) -> Expected<LinkList> {
            if (!extract::hasListFrame(page))
                return transferFailure(Failure::WrongPage,
                                       QStringLiteral("not a list page: no \"<div class=tit>\""));
            extract::ArticleLinks links = extract::articleLinks(page, settings_.blogHost, url);
            for (const QString& link : links.elsewhere) tellSkipped(link);
            return std::move(links.addresses);
        });
}

void PageAccess::tellSkipped(const QString& link) {
    {
        std::lock_guard lock(skippedMutex_);
        if (skipped_.contains(link)) return;
        skipped_.insert(link);
    }
    // Articles come from the blog host only: a link elsewhere is never requested.
    if (notice_) notice_(words::skippedOtherHost(link));
}

Expected<LinkList> PageAccess::pictureLinks(const QString& url, std::stop_token abandon) {
    return fetchPage<LinkList>(
        url, Pacer::Lane::List, abandon, [this](const QString& page) -> Expected<LinkList> {
            QStringList links = extract::pictureLinks(page, settings_.photoHost);
            if (links.isEmpty() && !extract::hasAlbumFrame(page))
                return transferFailure(Failure::WrongPage,
                                       QStringLiteral("not an album page: no \"imgs=[\""));
            if (links.isEmpty()) {
                // Pictures on another host would be missed silently: say where they are.
                const QStringList elsewhere =
                    extract::pictureHostsBesides(page, settings_.photoHost);
                if (!elsewhere.isEmpty()) {
                    QString reason =
                        QStringLiteral("the pictures are on %1, not on the photo host %2")
                            .arg(elsewhere.join(QStringLiteral(", ")), settings_.photoHost);
                    // The photo host is a setting of its own, left at its default when only
                    // the blog host is given: name what makes the next try work.
                    if (elsewhere.size() == 1)
                        reason += QStringLiteral(
                                      "; set --photo-host %1 or PhotoHost=%1 in "
                                      "korvelin.ini")
                                      .arg(elsewhere.first());
                    return Failure(reason);
                }
            }
            LinkList compact;
            for (const QString& link : links) compact.append(link);
            return compact;
        });
}

}  // namespace korvelin
