// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

#include "archive/ArticleEntry.h"
#include "archive/ArticlePage.h"
#include "archive/ArticlePictures.h"
#include "archive/BackupFolder.h"
#include "fetch/PictureStore.h"
#include "run/TaskResult.h"
#include "service/PageAccess.h"

namespace korvelin {

// One article saved: its entry (launch number, address, file in html/, numbered title, and the
// date its page showed, extract::articleDate) and whether an earlier backup saved it.
struct SavedArticle {
    ArticleEntry entry;
    bool refetched = false;  // saved by an earlier backup and fetched again into its own file
};

// Backs up one article: fetch it, save its page in html/, and say what happened; `launchIndex`
// is its zero-based launch number and its id is launchIndex + 1. A failed fetch, a page without
// an article body or a failed write saves nothing, records nothing and reports the number, a
// failure word, the address and the reason.
//
// With a PictureStore, every picture the body shows is kept in it and the page points at the
// local copy. A picture that cannot be kept keeps its absolute address in the page and is
// reported on a line of its own naming the article; the page is still saved and recorded, but
// the task counts as failed so that the run is incomplete.
// `ownerOf` names the article the record gives a file name to: no other article takes it.
// `note` is handed the entry and the bytes of the page before they are written under a name;
// its failure fails the article, and nothing is written.
using PageNote = std::function<Outcome(const ArticleEntry& entry, QByteArrayView page)>;
TaskResult<SavedArticle> saveArticle(PageAccess& pages, const BackupFolder& folder,
                                     const QString& address, int launchIndex,
                                     const NameOwner& ownerOf, PictureStore* pictures = nullptr,
                                     const PageNote& note = {});

// Fetches an article saved earlier once more into html/{fileName}, the file the record gives it:
// only when that page is gone or cut short (a whole page found there is kept). The page keeps
// the numbered title it was saved with; an empty one is made of the number that begins the
// file name and the title fetched now. A file name that is not one plain name in html/ is a
// failure, and nothing is fetched.
TaskResult<SavedArticle> refetchArticle(PageAccess& pages, const BackupFolder& folder,
                                        const QString& address, int launchIndex,
                                        const QString& fileName, const QString& numberedTitle,
                                        PictureStore* pictures);

// Keeps the pictures of a saved page without writing its text again: the pictures it still shows
// from the web are kept and only their src is pointed at the copy; kept pictures whose copy is
// gone are fetched again, their addresses read from the article on the service (whose text is
// used for nothing else). A picture that cannot be kept is a failure line, as for saveArticle.
TaskResult<SavedArticle> keepPagePictures(PageAccess& pages, const BackupFolder& folder,
                                          const QString& address, int launchIndex,
                                          const QString& fileName, PictureStore& pictures);

}  // namespace korvelin
