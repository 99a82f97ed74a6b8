// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ListWalk.h"

namespace korvelin {

ListWalk::ListWalk(WalkHooks hooks, LaunchList& launches, std::stop_token stop, RunSink& sink)
    : hooks_(std::move(hooks)), launches_(launches), stop_(std::move(stop)), sink_(sink) {}

Fetched<QStringList> ListWalk::fetch(int page) {
    if (ahead_) return ahead_->take(page);
    return hooks_.links(hooks_.address(page), {});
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

    for (int i = 0; !stop_.stop_requested(); ++i) {
        if (i >= hooks_.maxPages) {
            const QString line =
                QStringLiteral(">已读取 %1 页，列表仍未结束，超过页数上限，停止读取。")
                    .arg(hooks_.maxPages);
            sink_.log(line);
            return Failure(line);
        }
        auto list = fetch(i);
        if (!list) {
            const FetchError::Kind kind = list.error().kind;
            if (kind == FetchError::Kind::Cancelled || kind == FetchError::Kind::Refused) break;
            if (i == 0 && kind == FetchError::Kind::HttpStatus && list.error().httpStatus == 404 &&
                !hooks_.missingNotice.isEmpty()) {
                missing_ = true;
                const QString line = QStringLiteral("%1：%2 (HTTP 404)")
                                         .arg(hooks_.missingNotice, hooks_.address(i));
                sink_.log(line);
                return Failure(line);
            }
            const QString line =
                QStringLiteral("%1 %2 (%3)")
                    .arg(hooks_.failureNotice, hooks_.address(i), list.error().reason());
            sink_.log(line);
            return Failure(line);
        }
        const QStringList& links = list.value();
        if (seen.size() + links.size() > hooks_.maxLinks) {
            // Counted before the page's links are taken in: a page of any size is refused whole.
            QSet<QString> fresh;
            for (const QString& link : links)
                if (!seen.contains(link)) fresh.insert(link);
            if (seen.size() + fresh.size() > hooks_.maxLinks) {
                const QString line = QStringLiteral(">本次读取的地址超过 %1 个上限，停止读取。")
                                         .arg(hooks_.maxLinks);
                sink_.log(line);
                return Failure(line);
            }
        }
        // The run decides which of the links it has not met yet to launch. A page without any
        // (also one without links) is the end only when the next one brings none either: a page
        // may stand empty in the middle of a list.
        ListedPage listed{i, {}, {}};
        QSet<QString> onThisPage;
        for (const QString& link : links) {
            if (onThisPage.contains(link)) continue;
            onThisPage.insert(link);
            if (seen.contains(link)) {
                listed.repeated.append(link);
            } else {
                seen.add(link);
                listed.fresh.append(link);
            }
        }
        const PageTake take = hooks_.onPage(listed);
        qsizetype added = 0;
        for (const QString& link : take.launch) added += launches_.add(link);
        hooks_.launched(added);
        if (!take.goOn) break;
        if (listed.fresh.isEmpty()) {
            if (lastBroughtNothing) break;
            lastBroughtNothing = true;
        } else {
            lastBroughtNothing = false;
        }
        // Politeness: nothing is fetched ahead before page 0 has shown that more is wanted.
        if (!ahead_ && hooks_.lookahead > 1 && take.ahead && !listed.fresh.isEmpty())
            ahead_.emplace(hooks_.lookahead, i + 1, hooks_.maxPages,
                           [this](int page, std::stop_token abandon) {
                               return hooks_.links(hooks_.address(page), std::move(abandon));
                           });
    }
    return Done{};
}

}  // namespace korvelin
