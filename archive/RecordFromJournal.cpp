// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RecordFromJournal.h"

#include <QSet>

#include "archive/ArticlePage.h"
#include "archive/PageJournal.h"
#include "util/RegularFile.h"

namespace korvelin {

std::vector<ArticleEntry> pagesFromJournal(const BackupFolder& folder, const SavedRecord& record) {
    std::vector<ArticleEntry> pages;
    QSet<QString> articles;  // by key
    QSet<QString> files;     // given to an article from the journal
    (void)PageJournal::forEach(folder.pageJournal(), [&](const PageJournal::Entry& noted) {
        const ArticleEntry& entry = noted.article;
        const QString& fileName = entry.fileName;
        if (articles.contains(entry.key) || files.contains(fileName) ||
            record.contains(entry.key) || record.addressOfFile(fileName))
            return;
        const std::optional<QString> path = folder.articlePage(fileName);
        if (!path) return;
        // The noted bytes: this very page, written whole, and no other file by that name (one
        // that was there already, or a page of the run that lost the name to it).
        const auto page = readRegularFile(*path);
        if (!page || !isCompletePage(*page) || PageJournal::digestOf(*page) != noted.sha1) return;
        ArticleEntry taken = entry;
        taken.title = titleOfPage(*page);
        articles.insert(entry.key);
        files.insert(fileName);
        pages.push_back(std::move(taken));
    });
    return pages;
}

bool journaledPageThere(const BackupFolder& folder, const ArticleEntry& entry) {
    const std::optional<QString> path = folder.articlePage(entry.fileName);
    return path && isCompleteArticlePage(*path);
}

}  // namespace korvelin
