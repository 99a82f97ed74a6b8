// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/WalkSource.h"

namespace korvelin {

WalkSource::WalkSource(ListPages pages, const Settings& settings, std::stop_token stop,
                       RunSink& sink, Executor& threads, OnPage onPage, AfterWalk afterWalk)
    : list_(std::move(pages)),
      lookahead_(settings.listLookahead),
      maxPages_(settings.maxListPages),
      maxLinks_(settings.maxArticles),
      stop_(std::move(stop)),
      sink_(sink),
      threads_(threads),
      onPage_(onPage ? std::move(onPage) : OnPage([](const ListedPage& page) {
          return PageTake{page.fresh, true};
      })),
      afterWalk_(std::move(afterWalk)) {}

// Runs the walk to its end on the calling thread, copies its findings into the result, then adds
// the links of afterWalk_ and closes the list.
LinkSource::End WalkSource::launch(PageAccess& pages, const Launched& launched) {
    WalkHooks hooks{list_.address,
                    [&pages, this](const QString& address, std::stop_token abandon) {
                        // list_.links is a pointer to a PageAccess method, so the same walk serves
                        // differently read lists. `pages` is held by reference and must outlive
                        // walk_, which stays until settle() or the next launch.
                        return (pages.*list_.links)(address, std::move(abandon));
                    },
                    onPage_,
                    [&launched](qsizetype count) { launched(count, true); },
                    list_.failureNotice,
                    list_.missingNotice,
                    lookahead_,
                    &pages.listPageSize(),
                    maxPages_,
                    maxLinks_};
    walk_.emplace(std::move(hooks), launches_, stop_, sink_, threads_);
    End end;
    end.outcome = walk_->run();
    end.missing = walk_->missing();
    end.unreached = walk_->unreached();
    end.holeNotice = walk_->holeNotice();
    if (afterWalk_ && !end.nothingToKeep() && !stop_.stop_requested() && !pages.refused()) {
        const QStringList more = afterWalk_();
        // Only links that add() accepts are reported, one at a time and with false, unlike the
        // walk's own: three accepted links make three calls of launched(1, false).
        for (const QString& link : more)
            if (launches_.add(link)) launched(1, false);
    }
    // Stands after the last add() and outside the condition, so the list is closed after a stopped
    // or refused walk too.
    launches_.close();
    return end;
}

std::optional<Launch> WalkSource::take() {
    auto next = launches_.take();
    if (!next) return std::nullopt;
    return Launch{next->first, std::move(next->second)};
}

}  // namespace korvelin
