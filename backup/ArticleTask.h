#pragma once

#include <QString>
#include <atomic>
#include <vector>

#include "backup/BlogLink.h"
#include "backup/RunSink.h"
#include "backup/RunTracker.h"
#include "page/PageAccess.h"

namespace korvelin {

// What the article tasks of one blog run share; owned by the run.
struct ArticleTaskEnv {
    PageAccess& pages;
    QString htmlDir;  // {appDir}/{userName}/html
    TRunTracker& tracker;
    std::vector<blogLink>& linkTable;  // changed only under tracker.CS
    RunSink& sink;
    const std::atomic<bool>& cancelled;
    std::atomic<bool>& walking;
};

// Backs up one article: fetch, save the page, record it, count it finished, log one line.
// A failed fetch, a page without an article body or a failed write saves nothing, records
// nothing and logs the number, a failure word, the address and the reason.
class TDownContent {
public:
    TDownContent(QString url0, int sum0, ArticleTaskEnv& env)
        : url(std::move(url0)), sum(sum0), env_(env) {}

    void BeiFen();

    const QString url;
    const int sum;  // zero-based launch number; the article's id is sum + 1

private:
    ArticleTaskEnv& env_;
};

}  // namespace korvelin
