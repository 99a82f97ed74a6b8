// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RecordFromIndex.h"

#include <QFile>
#include <QFileInfo>

#include "archive/ArticlePage.h"
#include "archive/HtmlAttributes.h"
#include "archive/IndexPage.h"
#include "page/ServiceAddress.h"
#include "util/RegularFile.h"

namespace korvelin {

int addFromIndexPage(const BackupFolder& folder, SavedRecord& record) {
    const auto index = readRegularFile(folder.indexPage());
    if (!index) return 0;
    int added = 0;
    for (const IndexPage::ReadRow& row : IndexPage::readRows(QString::fromUtf8(*index))) {
        if (row.webURL.isEmpty() || record.contains(row.webURL)) continue;
        const std::optional<QString> target = localLinkTarget(row.href);
        if (!target || !target->startsWith(QStringLiteral("html/"))) continue;
        const QString fileName = target->mid(5);
        const std::optional<QString> path = folder.articlePage(fileName);
        if (!path || record.addressOfFile(fileName) || !isCompleteArticlePage(*path)) continue;
        QString title;
        if (const auto head = readRegularFile(*path, Links::Refuse, 16 * 1024))
            title = titleOfPage(*head);
        if (title.isEmpty()) title = row.title;
        record.add({QFileInfo(*path).lastModified(), row.webURL, fileName, title});
        ++added;
    }
    return added;
}

}  // namespace korvelin
