// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <limits>
#include <stop_token>
#include <vector>

#include "run/LaunchList.h"
#include "run/ListWalk.h"
#include "support/RecordingSink.h"

namespace korvelin::test {

// List pages without a server: page i holds the links of pages[i], written as words ("a b c");
// "404" is a page answering 404; pages past the table hold no link.
class FakeListPages {
public:
    explicit FakeListPages(std::vector<QString> pages) : pages_(std::move(pages)) {}

    Expected<LinkList> links(int page) {
        fetched_.append(page);
        if (size_t(page) >= pages_.size()) return LinkList{};
        if (pages_[size_t(page)] == u"404")
            return Failure(Failure::HttpStatus, QStringLiteral("HTTP 404"), 404);
        LinkList list;
        for (const QString& link : pages_[size_t(page)].split(u' ', Qt::SkipEmptyParts))
            list.append(link);
        return list;
    }
    // The pages asked for, in order.
    const QList<int>& fetched() const { return fetched_; }

private:
    const std::vector<QString> pages_;
    QList<int> fetched_;
};

// What one walk over fake pages came to.
struct WalkEnd {
    bool ok = false;
    QStringList launched;  // in launch order
    QList<int> fetched;
    bool missing = false;
    QString holeNotice;
};

// Walks `pages` one page at a time (no look-ahead: the pages asked for are certain), deciding
// each with `onPage`, or launching every new link without it.
inline WalkEnd walkFake(FakeListPages& pages,
                        std::function<PageTake(const ListedPage&)> onPage = {},
                        int maxPages = 10000,
                        qsizetype maxLinks = std::numeric_limits<qsizetype>::max(),
                        ListPageSize* pageSize = nullptr) {
    if (!onPage) onPage = [](const ListedPage& page) { return PageTake{page.fresh, true}; };
    LaunchList launches;
    RecordingSink sink;
    WalkHooks hooks{[](int page) { return QStringLiteral("list-%1").arg(page); },
                    [&pages](const QString& address, std::stop_token) {
                        return pages.links(address.mid(5).toInt());
                    },
                    std::move(onPage),
                    [](qsizetype) {},
                    QStringLiteral(">列表页下载失败"),
                    QStringLiteral(">服务上没有名为 alice 的博客"),
                    1,
                    pageSize,
                    maxPages,
                    maxLinks};
    Executor threads;
    ListWalk walk(std::move(hooks), launches, {}, sink, threads);
    WalkEnd end;
    end.ok = walk.run().ok();
    end.missing = walk.missing();
    end.holeNotice = walk.holeNotice();
    end.fetched = pages.fetched();
    launches.close();
    while (auto next = launches.take()) end.launched.append(next->second);
    return end;
}

}  // namespace korvelin::test
