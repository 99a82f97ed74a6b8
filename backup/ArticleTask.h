#pragma once

#include <QString>

#include "backup/ArticlePictures.h"
#include "backup/BlogLink.h"
#include "backup/PictureStore.h"
#include "page/PageAccess.h"
#include "run/RunContext.h"

namespace korvelin {

// One article saved: its index row and the name of the file in html/ that holds its page.
struct SavedArticle {
    blogLink link;
    QString fileName;
    bool refetched = false;  // saved by an earlier backup and fetched again into its own file
};

// Backs up one article: fetch it, save its page, and say what happened. A failed fetch, a page
// without an article body or a failed write saves nothing, records nothing and reports the
// number, a failure word, the address and the reason.
//
// With a PictureStore, every picture the body shows is kept in it and the page points at the
// local copy. A picture that cannot be kept keeps its absolute address in the page and is
// reported on a line of its own naming the article; the page is still saved and recorded, but
// the task counts as failed so that the run is incomplete.
class TDownContent {
public:
    TDownContent(QString url0, int sum0) : url(std::move(url0)), sum(sum0) {}

    TaskOutcome<SavedArticle> BeiFen(PageAccess& pages, const QString& htmlDir,
                                     PictureStore* pictures = nullptr) const;

    // Fetches an article saved earlier once more and writes its page over html/{fileName}: a
    // page that is gone or cut short, or one whose pictures are not all kept yet. The page keeps
    // the numbered title it was saved with; an empty one is made of the number that begins the
    // file name and the title fetched now.
    TaskOutcome<SavedArticle> Refetch(PageAccess& pages, const QString& htmlDir,
                                      const QString& fileName, const QString& numberedTitle,
                                      PictureStore* pictures) const;

    const QString url;
    const int sum;  // zero-based launch number; the article's id is sum + 1
};

}  // namespace korvelin
