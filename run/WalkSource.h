// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stop_token>

#include "config/Settings.h"
#include "run/LaunchList.h"
#include "run/LinkSource.h"
#include "run/ListWalk.h"
#include "run/RunSink.h"

namespace korvelin {

// The numbered pages a run walks, and how their links are read.
struct ListPages {
    std::function<QString(int page)> address;
    Expected<LinkList> (PageAccess::*links)(const QString& address, std::stop_token abandon);
    QString failureNotice;  // log prefix for a page that cannot be fetched
    // The line, before the address, when page 0 answers 404: the service has no such list.
    QString missingNotice = {};
};

// The links of a walk over list pages (see ListWalk), each launched once. `onPage` decides each
// page; `afterWalk` gives links to launch once the walk has ended, unless it was stopped, the
// service refused or it found nothing to keep: work on what earlier runs saved that the walk
// did not reach.
class WalkSource : public LinkSource {
public:
    using OnPage = std::function<PageTake(const ListedPage& page)>;
    using AfterWalk = std::function<QStringList()>;

    // Pages read ahead are fetched on `threads`.
    WalkSource(ListPages pages, const Settings& settings, std::stop_token stop, RunSink& sink,
               Executor& threads, OnPage onPage = {}, AfterWalk afterWalk = {});

    End launch(PageAccess& pages, const Launched& launched) override;
    std::optional<Launch> take() override;
    void settle() override { walk_.reset(); }

private:
    const ListPages list_;
    const int lookahead_;
    const int maxPages_;
    const qsizetype maxLinks_;
    const std::stop_token stop_;
    RunSink& sink_;
    Executor& threads_;
    const OnPage onPage_;
    const AfterWalk afterWalk_;
    // Workers take links in launch order from one compact list, so a walk far ahead of the
    // downloads holds a few bytes per waiting link, not a queued task.
    LaunchList launches_;
    // Lives until every task is done: pages fetched ahead and still under way end meanwhile.
    std::optional<ListWalk> walk_;
};

}  // namespace korvelin
