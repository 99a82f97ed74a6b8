#pragma once

#include <QString>

#include "backup/BlogLink.h"
#include "page/PageAccess.h"
#include "run/RunContext.h"

namespace korvelin {

// One article saved: its index row and the name of the file in html/ that holds its page.
struct SavedArticle {
    blogLink link;
    QString fileName;
};

// Backs up one article: fetch it, save its page, and say what happened. A failed fetch, a page
// without an article body or a failed write saves nothing, records nothing and reports the
// number, a failure word, the address and the reason.
class TDownContent {
public:
    TDownContent(QString url0, int sum0) : url(std::move(url0)), sum(sum0) {}

    TaskOutcome<SavedArticle> BeiFen(PageAccess& pages, const QString& htmlDir) const;

    const QString url;
    const int sum;  // zero-based launch number; the article's id is sum + 1
};

}  // namespace korvelin
