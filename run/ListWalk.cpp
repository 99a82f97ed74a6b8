// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ListWalk.h"

#include "words/RunLines.h"

namespace korvelin {

ListWalk::ListWalk(WalkHooks hooks, LaunchList& launches, std::stop_token stop, RunSink& sink,
                   Executor& threads)
    : hooks_(std::move(hooks)),
      launches_(launches),
      stop_(std::move(stop)),
      sink_(sink),
      threads_(threads) {}

Expected<LinkList> ListWalk::fetch(int page) {
    if (ahead_) return ahead_->take(page);
    return hooks_.links(hooks_.address(page), {});
}

void ListWalk::lookAhead(int page, qsizetype links, int full) {
    int depth;
    if (full > 0)
        depth = links >= full ? hooks_.lookahead : 1;
    else
        // Nothing known: a short page still needs the two after it, to tell the end from a hole.
        depth = links >= kAssumedFull ? hooks_.lookahead : std::min(2, hooks_.lookahead);
    if (!ahead_) {
        if (depth <= 1) return;  // the next page is fetched alone, when it is wanted
        ahead_.emplace(
            page + 1, hooks_.maxPages,
            [this](int next, std::stop_token abandon) {
                return hooks_.links(hooks_.address(next), std::move(abandon));
            },
            threads_);
    }
    ahead_->reach(page + 1 + depth, depth);
}

Outcome ListWalk::run() {
    // Whatever ends the walk, pages still under way are no longer wanted.
    struct Abandon {
        std::optional<PageWindow>& ahead;
        ~Abandon() {
            if (ahead) ahead->abandon();
        }
    } abandon{ahead_};
    // Links of the pages read so far, launched or not: held as compactly as the launch list holds
    // its own, and only while the walk goes on.
    LaunchList seen;
    bool lastBroughtNothing = false;
    qsizetype lastLinks = -1;  // links on the page before; -1 before page 0
    qsizetype lastFresh = 0;   // of them, those no earlier page showed
    ListPageSize ownSize;
    ListPageSize& pageSize = hooks_.pageSize ? *hooks_.pageSize : ownSize;

    for (int i = 0; !stop_.stop_requested(); ++i) {
        if (i >= hooks_.maxPages) {
            const QString line = words::tooManyListPages(hooks_.maxPages);
            sink_.log(line);
            return Failure(Failure::OverBound, line);
        }
        auto list = fetch(i);
        if (!list) {
            const Failure::Code kind = list.error().code();
            if (kind == Failure::Cancelled || kind == Failure::Refused) break;
            if (i == 0 && kind == Failure::HttpStatus && list.error().httpStatus() == 404 &&
                !hooks_.missingNotice.isEmpty()) {
                missing_ = true;
                const QString line = words::listMissing(hooks_.missingNotice, hooks_.address(i));
                sink_.log(line);
                return list.error().toldAs(line);
            }
            const QString line = words::listPageFailed(hooks_.failureNotice, hooks_.address(i),
                                                       list.error().reason());
            // No answer at all to page 0: the run never reached the service. Its closing line
            // says so with the reason, which is told once.
            if (i == 0 && noAnswer(list.error()))
                unreached_ = list.error().reason();
            else
                sink_.log(line);
            return list.error().toldAs(line);
        }
        // Moved out, so that the page's links go as soon as they are taken.
        LinkList links = std::move(list).value();
        const qsizetype linkCount = links.size();
        if (seen.size() + links.size() > hooks_.maxLinks) {
            // Counted before the page's links are taken in: a page of any size is refused whole.
            QSet<QString> fresh;
            for (const QString& link : links)
                if (!seen.contains(link)) fresh.insert(link);
            if (seen.size() + fresh.size() > hooks_.maxLinks) {
                const QString line = words::tooManyAddresses(hooks_.maxLinks);
                sink_.log(line);
                return Failure(Failure::OverBound, line);
            }
        }
        // The run decides which of the links it has not met yet to launch. A page without any
        // (also one without links) is the end only when the next one brings none either.
        ListedPage listed{i, {}, {}};
        {
            const qsizetype seenBefore = seen.size();  // numbers from here on are this page's
            QSet<QString> repeated;
            for (const QString& link : links) {
                if (seen.add(link)) {
                    listed.fresh.append(link);
                } else if (const std::optional<qsizetype> number = seen.numberOf(link);
                           number && *number < seenBefore && !repeated.contains(link)) {
                    repeated.insert(link);
                    listed.repeated.append(link);
                }
            }
            links = LinkList();  // taken: what stays of the page is its fresh links
        }
        const bool bringsNothing = listed.fresh.isEmpty();
        if (!bringsNothing && lastBroughtNothing && holeNotice_.isEmpty())
            holeNotice_ = words::listPageHole(hooks_.address(i - 1));
        // The service went on after the page before: it was full. Page 0 does not count, as its
        // pinned articles come on top of a page's share; later pages show them again, so their
        // new links are their share (or one or two fewer, when the list moved meanwhile, which
        // errs on the safe side: more pages count as full).
        if (!bringsNothing && i >= 2 && lastFresh > 0) pageSize.followedByMore(lastFresh);
        const int full = pageSize.full();
        const PageTake take = hooks_.onPage(listed);
        qsizetype added = 0;
        for (const QString& link : take.launch) added += launches_.add(link);
        hooks_.launched(added);
        if (!take.goOn) break;
        // After a short page the list has ended: the service shows no more than a page's worth.
        const bool lastWasShort = full > 0 && lastLinks >= 0 && lastLinks < full;
        if (bringsNothing && (lastBroughtNothing || lastWasShort)) break;
        lastBroughtNothing = bringsNothing;
        lastLinks = linkCount;
        lastFresh = listed.fresh.size();
        // Politeness: nothing is fetched ahead before page 0 has shown that more is wanted.
        if (hooks_.lookahead > 1 && take.ahead && !listed.fresh.isEmpty())
            lookAhead(i, linkCount, full);
    }
    if (!holeNotice_.isEmpty()) return Failure(holeNotice_);
    return Done{};
}

}  // namespace korvelin
