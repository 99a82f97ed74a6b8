// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RecordFromIndex.h"

#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <vector>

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

// Whether `fileName` is a name writeArticlePage() gives a page titled `title`: its stem, or the
// stem numbered " (k)".
bool namesPageOf(const QString& fileName, const QString& title) {
    static const QRegularExpression numbered(QStringLiteral("^(.*) \\(([0-9]+)\\)$"));
    if (!fileName.endsWith(QStringLiteral(".html"))) return false;
    const QString name = fileName.chopped(5);
    const QString stem = fileNameStem(title);
    if (name == stem) return true;
    const auto m = numbered.match(name);
    return m.hasMatch() && name == numberedStem(stem, m.captured(2).toInt());
}

}  // namespace

int addFromIndexPage(const BackupFolder& folder, SavedRecord& record) {
    int added = 0;
    QSet<QString> taken;  // files given to an article by this rebuild
    // Rows whose page is gone, dated by the page of the row before them (the rows of one
    // document are one backup's), or after them for the first rows.
    std::optional<QDateTime> lastAt;
    std::vector<ArticleEntry> undated;
    const auto add = [&](ArticleEntry entry) {
        taken.insert(entry.fileName);
        ++added;
        if (!entry.savedAt.isValid()) {
            undated.push_back(std::move(entry));
            return;
        }
        lastAt = entry.savedAt;
        for (ArticleEntry& waiting : undated) {
            waiting.savedAt = *lastAt;
            record.add(waiting);
        }
        undated.clear();
        record.add(entry);
    };
    (void)IndexPage::forEachRow(folder.indexPage(), [&](const IndexPage::ReadRow& row) {
        const ArticleEntry& listed = row.entry;
        if (listed.address.isEmpty() || record.contains(listed.key) || !row.target) return;
        const QString& fileName = listed.fileName;
        const std::optional<QString> path = folder.articlePage(fileName);
        if (!path || taken.contains(fileName) || record.addressOfFile(fileName)) return;
        ArticleEntry entry = listed;
        if (!isCompleteArticlePage(*path)) {
            // A page that is gone or cut short keeps its row, so that the next backup fetches it
            // again into its own file, when the row's file name is the one its title makes: a
            // row run together with the next is not taken.
            if (!namesPageOf(fileName, listed.title)) return;
            entry.savedAt = lastAt ? *lastAt : QDateTime();
            add(std::move(entry));
            return;
        }
        // The page holds the title it was saved under: a row that names another article's
        // page, or a row run together with the next, is not taken for it.
        const QString title = titleOfSavedPage(*path);
        if (title.isEmpty() || asIndexReadsIt(title) != listed.title) return;
        const std::optional<QDateTime> at = modifiedAt(*path);
        if (!at) return;
        entry.title = title;
        entry.savedAt = *at;
        add(std::move(entry));
    });
    // No page of the index is left to date them: the time of the rebuild.
    const QDateTime now = QDateTime::currentDateTime();
    for (ArticleEntry& waiting : undated) {
        waiting.savedAt = lastAt ? *lastAt : ArticleEntry::savedAtOf(now);
        record.add(waiting);
    }
    return added;
}

}  // namespace korvelin
