// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "config/Settings.h"
#include "http/HttpClient.h"
#include "http/Pacer.h"
#include "service/Extract.h"
#include "service/HostShare.h"
#include "service/LinkList.h"
#include "service/ListPageSize.h"

namespace korvelin {

// Fetches the service's pages for one run and hands their decoded text to the extractors.
// Transient failures (connection, time-out, truncated body, 5xx, 429, a list page without the
// list's frame) are tried again with a doubling, jittered wait or the answer's Retry-After; 429
// and 503 slow the whole run through its Pacer. When every request has kept failing for the
// refusal time-out, every later call fails as Refused. Pages (articles, list and album pages)
// stay on the blog host: a redirect elsewhere fails the page as OffHost, untried again; a
// picture may be redirected anywhere. Shared by the run's threads: every call is independent.
class PageAccess {
public:
    // A stop requested on `stop` ends every wait and transfer of this page access: calls under
    // way or later fail as Cancelled.
    PageAccess(HttpClient& http, const Settings& settings, std::stop_token stop = {});
    // On a host shared with other runs: their client and pacer. A stop requested on `stop` ends
    // this access's waits, and its calls fail as Cancelled once their transfer under way ends;
    // the share's own stop ends the transfers.
    PageAccess(HostShare& share, const Settings& settings, std::stop_token stop = {});

    // The limits a run's HttpClient is made with: connect and stall time-outs, and the
    // whole-transfer limit.
    static HttpLimits httpLimits(const Settings& settings);

    const QString& photoHost() const { return settings_.photoHost; }

    // Page text (see decodePage: GBK unless declared and valid UTF-8); pages over maxPageBytes
    // are a TooLarge failure.
    Expected<QString> pageText(const QString& url);
    // The article at `url`; its title is cut at the suffix naming the user the address names.
    Expected<extract::Article> article(const QString& url);
    // Raw bytes in memory, up to maxPictureBytes. Pictures are better streamed with downloadTo.
    Expected<QByteArray> pageBytes(const QString& url);
    // Streams the body at `url` into the open file `fd`, up to maxPictureBytes, and gives its
    // length. The file is emptied before every try (retries included) and written from its
    // start. The caller owns the file: after a failure it holds a partial body to discard.
    Expected<qint64> downloadTo(const QString& url, int fd);

    // List and album pages: outside the downloads' concurrency limit, so the walk never waits
    // behind them. A stop requested on `abandon` ends the call (as Cancelled) once its answer is
    // no longer wanted. A list page without the list's frame fails as WrongPage; an album
    // page whose pictures all stand on another host than the photo host is a failure naming it.
    // Article links that lead off the blog host are left out and told to the notice, each once.
    Expected<LinkList> articleLinks(const QString& url, std::stop_token abandon = {});
    Expected<LinkList> pictureLinks(const QString& url, std::stop_token abandon = {});

    // Whether a call failed as Cancelled with neither this access's stop nor its caller asking
    // for it (a shared host stopped under the run): the run's work is then not done.
    bool cutShort() const { return cutShort_; }

    // The run's place among the host's requests (Pacer::admit()): let go once its first
    // request has a slot.
    void holdTicket(Pacer::Ticket ticket);

    // What is known of the host's full list pages: shared with every run on a shared host.
    ListPageSize& listPageSize() { return listPageSize_; }

    bool pausing() const { return pacer_.pausing(); }
    bool refused() const { return pacer_.refused(); }

    // Takes every transfer of this access from now on (null: none); see
    // HttpClient::setListener. Set it before the first request.
    void setListener(ExchangeListener* listener) { listener_ = listener; }

    // Called with a line for each request as it ends (its status or failure, and its time) and
    // each retry; set before the first request.
    void setTrace(std::function<void(const QString&)> trace) { trace_ = std::move(trace); }
    // Called with a line for the run's log, such as a list link skipped; set before the first
    // request.
    void setNotice(std::function<void(const QString&)> notice) { notice_ = std::move(notice); }

    static bool isTransient(const Failure& error);

private:
    double backoffSeconds(int attempt) const;
    // One request with its retries: `attempt(paced)` makes the request (giving
    // Expected<Response>) with `paced` in its options, `read` turns a 2xx answer into the
    // result or a failure, which is tried again like any other when it is transient.
    template <typename T, typename Attempt, typename Read>
    Expected<T> fetch(const QString& url, Pacer::Lane lane, const std::stop_token& abandon,
                      Attempt attempt, Read read);
    template <typename T, typename Read>
    Expected<T> fetchPage(const QString& url, Pacer::Lane lane, const std::stop_token& abandon,
                          Read read);
    void tellSkipped(const QString& link);
    // `paced`: called before each request goes out (RequestOptions::beforeEachRequest).
    RequestOptions pageOptions(const std::function<bool()>& paced) const;
    RequestOptions pictureOptions(const std::function<bool()>& paced) const;

    HttpClient& http_;
    const Settings settings_;
    const std::stop_token stop_;
    std::unique_ptr<Pacer> ownPacer_;  // when the host is not shared
    Pacer& pacer_;
    std::unique_ptr<ListPageSize> ownListPageSize_;  // when the host is not shared
    ListPageSize& listPageSize_;
    ExchangeListener* listener_ = nullptr;
    std::atomic<bool> cutShort_ = false;
    std::function<void(const QString&)> trace_;
    std::function<void(const QString&)> notice_;
    std::mutex listText_;  // list pages are decoded and read one at a time
    std::mutex skippedMutex_;
    QSet<QString> skipped_;  // links off the blog host told already
    std::mutex ticketMutex_;
    std::optional<Pacer::Ticket> ticket_;
    std::atomic<bool> holdsTicket_ = false;
    std::stop_callback<std::function<void()>> onStop_;
};

}  // namespace korvelin
