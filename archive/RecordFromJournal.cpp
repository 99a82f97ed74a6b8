// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RecordFromJournal.h"

#include <QSet>

#include "archive/ArticlePage.h"
#include "archive/PageJournal.h"
#include "util/RegularFile.h"

namespace korvelin {

int addFromJournal(const BackupFolder& folder, SavedRecord& record) {
    int added = 0;
    QSet<QString> taken;  // files given to an article from the journal
    (void)PageJournal::forEach(folder.pageJournal(), [&](const PageJournal::Entry& noted) {
        const ArticleEntry& entry = noted.article;
        const QString& fileName = entry.fileName;
        if (record.contains(entry.key) || taken.contains(fileName) ||
            record.addressOfFile(fileName))
            return;
        const std::optional<QString> path = folder.articlePage(fileName);
        if (!path) return;
        // The noted bytes: this very page, written whole, and no other file by that name (one
        // that was there already, or a page of the run that lost the name to it).
        const auto page = readRegularFile(*path);
        if (!page || !isCompletePage(*page) || PageJournal::digestOf(*page) != noted.sha1) return;
        ArticleEntry taking = entry;
        taking.title = titleOfPage(*page);
        record.add(taking);
        taken.insert(fileName);
        ++added;
    });
    return added;
}

}  // namespace korvelin
