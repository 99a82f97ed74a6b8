// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stop_token>

#include "http/TransferFailure.h"
#include "run/LaunchList.h"
#include "run/PageWindow.h"
#include "run/RunSink.h"
#include "service/LinkList.h"
#include "service/ListPageSize.h"
#include "util/Expected.h"

namespace korvelin {

// Which of a page's links to launch, in page order, and whether to read the next page. Every
// link of the page counts as seen by the walk, launched or not.
struct PageTake {
    QStringList launch;
    bool goOn;
    bool ahead = true;  // with goOn: pages after the next may be fetched ahead
};

// A list page as the walk hands it to its run.
struct ListedPage {
    int number;
    QStringList fresh;     // links no earlier page of the run showed, in page order
    QStringList repeated;  // links an earlier page showed too, such as a pinned article
};

// What a walk over numbered list pages asks of its run.
struct WalkHooks {
    std::function<QString(int page)> address;
    // A stop requested on `abandon` means the page is no longer wanted.
    std::function<Expected<LinkList>(const QString& address, std::stop_token abandon)> links;
    // Called, in page order, with every page read.
    std::function<PageTake(const ListedPage& page)> onPage;
    // Called after each page with the number of its links added to the launch list.
    std::function<void(qsizetype count)> launched;
    QString failureNotice;  // log prefix for a page that could not be fetched
    // The line, before the address, when page 0 answers 404 (the service has no such list);
    // empty: a failure like any other.
    QString missingNotice;
    int lookahead = 1;  // pages under way at once; 1: the next page only once one is read
    // What is known of a full page on the host; null: nothing (each walk learns on its own).
    ListPageSize* pageSize = nullptr;
    int maxPages = 10000;  // a list that still goes on after this many pages fails
    // A walk that meets more different links than this fails: what one run takes in stays
    // bounded whatever the service sends.
    qsizetype maxLinks = 1000000;
};

// Walks pages 0, 1, 2 … and adds each link taken to the launch list, once per run. The walk
// ends after two pages in a row without a link not seen before (a page without links, or one
// repeating the previous one, is what the service shows past the end), or after one such page
// when the page before it was short (fewer links than a full page, once that is known: see
// ListPageSize), when onPage() says stop, when a stop is requested or
// when the service is found refusing (the run reports that). A page that cannot be fetched
// ends the walk too: it is logged ("{notice} {address} ({reason})") and returned as the
// failure, since the pages after it were never seen; so is a list longer than maxPages. A page 0
// that got no answer at all is only returned, not logged: the run's closing line tells it.
// Pages after page 0 are fetched ahead, but only once page 0 has asked for more, and decided on
// in page order; pages fetched past the end are discarded. How many are under way follows what
// the blog shows: `lookahead` after a full page (or, while nothing is known of a full page, one
// of kAssumedFull links or more); after a short one, only the page the end rule needs next.
//
// A page without a new link followed by one with new links is a hole: the service failed to show
// what stood there, and no later walk that ends at a point past it would reach those articles.
// The walk goes on (what the pages after it show is saved) but fails with holeNotice() as its
// reason, so the run is not complete and keeps its resume point.
class ListWalk {
public:
    // Links that make a page look full before anything is known of the host's full pages: a
    // walk looks `lookahead` pages ahead after it.
    static constexpr int kAssumedFull = 10;

    // Pages fetched ahead are fetched on `threads`.
    ListWalk(WalkHooks hooks, LaunchList& launches, std::stop_token stop, RunSink& sink,
             Executor& threads);
    // Waits for pages fetched ahead that are still under way: destroy it late.
    ~ListWalk() = default;

    Outcome run();
    // Whether page 0 answered 404 and the walk ended with the missing notice.
    bool missing() const { return missing_; }
    // Why page 0 got no answer at all (noAnswer()); nothing when it got one.
    const std::optional<QString>& unreached() const { return unreached_; }
    // The line naming the first hole in the list; empty when there was none. Meant for the end
    // of the run, where it explains why the run is not complete.
    const QString& holeNotice() const { return holeNotice_; }

private:
    Expected<LinkList> fetch(int page);

    const WalkHooks hooks_;
    LaunchList& launches_;
    const std::stop_token stop_;
    RunSink& sink_;
    Executor& threads_;
    // The pages the walk reads next while the previous page is being decided: deepened as the
    // blog shows it has more.
    void lookAhead(int page, qsizetype links, int full);

    std::optional<PageWindow> ahead_;
    bool missing_ = false;
    std::optional<QString> unreached_;
    QString holeNotice_;
};

}  // namespace korvelin
