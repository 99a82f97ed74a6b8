// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RecordFromIndex.h"

#include <sys/stat.h>

#include <QFile>
#include <QSet>

#include "archive/ArticlePage.h"
#include "archive/IndexPage.h"

namespace korvelin {

namespace {

// When the page file was last written, to the second: an mtime of 0 too is a date.
std::optional<QDateTime> modifiedAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec));
}

// A row's title as IndexPage::forEachRow reads it back: the index writes "<" as "&lt;", so a
// title holding "&lt;" itself reads as "<" there.
QString asIndexReadsIt(QString title) {
    return title.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
}

}  // namespace

int addFromIndexPage(const BackupFolder& folder, SavedRecord& record) {
    int added = 0;
    QSet<QString> taken;  // files given to an article by this rebuild
    (void)IndexPage::forEachRow(folder.indexPage(), [&](const IndexPage::ReadRow& row) {
        const ArticleEntry& listed = row.entry;
        if (listed.address.isEmpty() || record.contains(listed.key) || !row.target) return;
        const QString& fileName = listed.fileName;
        const std::optional<QString> path = folder.articlePage(fileName);
        if (!path || taken.contains(fileName) || record.addressOfFile(fileName) ||
            !isCompleteArticlePage(*path))
            return;
        // The page holds the title it was saved under: a row that names another article's
        // page, or a row run together with the next, is not taken for it.
        const QString title = titleOfSavedPage(*path);
        if (title.isEmpty() || asIndexReadsIt(title) != listed.title) return;
        const std::optional<QDateTime> at = modifiedAt(*path);
        if (!at) return;
        ArticleEntry entry = listed;
        entry.title = title;
        entry.savedAt = *at;
        record.add(entry);
        taken.insert(fileName);
        ++added;
    });
    return added;
}

}  // namespace korvelin
