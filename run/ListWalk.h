#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stop_token>

#include "page/FetchError.h"
#include "run/RunSink.h"
#include "util/Expected.h"

namespace korvelin {

// What a walk over numbered list pages asks of its run.
struct WalkHooks {
    std::function<QString(int page)> address;
    std::function<Fetched<QStringList>(const QString& address)> links;
    // Called with every page that carries links; false ends the walk after this page.
    std::function<bool(int page, const QStringList& links)> onPage;
    QString failureNotice;  // log prefix for a page that could not be fetched
};

// Walks pages 0, 1, 2 … until a page has no link, a page's first link repeats the previous
// page's first link, onPage() says stop, or a stop is requested. A page that cannot be fetched
// ends the walk too: it is logged ("{notice} {address} ({reason})") and returned as the failure,
// since the pages after it were never seen.
Outcome walkList(const WalkHooks& hooks, std::stop_token stop, RunSink& sink);

}  // namespace korvelin
