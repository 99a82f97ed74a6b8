// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RecordFromIndex.h"

#include <QFileInfo>

#include "archive/ArticlePage.h"
#include "archive/HtmlAttributes.h"
#include "archive/IndexPage.h"

namespace korvelin {

int addFromIndexPage(const BackupFolder& folder, SavedRecord& record) {
    int added = 0;
    (void)IndexPage::forEachRow(folder.indexPage(), [&](const IndexPage::ReadRow& row) {
        if (row.webURL.isEmpty() || record.contains(row.webURL)) return;
        const std::optional<QString> target = localLinkTarget(row.href);
        if (!target) return;
        const QString fileName = BackupFolder::articleFileOf(*target);
        const std::optional<QString> path = folder.articlePage(fileName);
        if (!path || record.addressOfFile(fileName) || !isCompleteArticlePage(*path)) return;
        QString title = titleOfSavedPage(*path);
        if (title.isEmpty()) title = row.title;
        record.add({QFileInfo(*path).lastModified(), row.webURL, fileName, title});
        ++added;
    });
    return added;
}

}  // namespace korvelin
