// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClosingLinks.h"

#include <QDir>
#include <QFileInfo>

#include "words/RunLines.h"

namespace korvelin {

namespace {

// Whether `path` (there, links resolved) lies inside the folder `inside` (canonical, with "/").
bool liesInside(const QString& path, const QString& inside) {
    // Empty for a path that does not exist. The slash added for the comparison keeps a sibling
    // out: "/b2/" does not start with "/b/". The backup folder itself is refused by the last test.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && (canonical + u'/').startsWith(inside) &&
           canonical + u'/' != inside;
}

// The closing slash is also what LogView's tooltip goes by to say that a link opens a folder.
QUrl folderUrl(const QString& path) {
    return QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/');
}

}  // namespace

QList<LogLink> closingLinks(const QString& line, const QString& backupDir) {
    const QString labels[] = {words::indexPageLabel(), words::contentsPageLabel(),
                              words::folderLabel()};
    const QString separator = words::filesSeparator();
    QList<LogLink> links;
    const QString root = QFileInfo(backupDir).canonicalFilePath();
    if (root.isEmpty()) return links;
    // A root of "/" already ends in a slash; a second one would match no path.
    const QString inside = root.endsWith(u'/') ? root : root + u'/';
    for (const QString& label : labels) {
        const bool folder = label == words::folderLabel();
        for (qsizetype at = line.indexOf(label); at >= 0; at = line.indexOf(label, at + 1)) {
            const qsizetype start = at + label.size();
            // The path runs to the next label after a separator, or to the end of the line.
            qsizetype end = line.size();
            // The nearest separator followed by a label ends the path, so a separator alone inside
            // a path does not cut it.
            for (const QString& next : labels) {
                const qsizetype found = line.indexOf(separator + next, start);
                if (found >= 0) end = std::min(end, found);
            }
            const QString path = line.mid(start, end - start);
            if (!QDir::isAbsolutePath(path) || !liesInside(path, inside)) continue;
            const QFileInfo info(path);
            if (folder) {
                if (info.isDir()) links.append({start, path.size(), folderUrl(path), true});
                continue;
            }
            if (!info.isFile()) continue;
            // For "/b/u/index.html" name is 5: the folder link covers "/b/u/" and the file link
            // the 10 characters after it. A file directly in the backup folder gets only the file
            // link, as liesInside() refuses that folder itself.
            const qsizetype name = path.lastIndexOf(u'/') + 1;
            if (liesInside(path.left(name), inside))
                links.append({start, name, folderUrl(path.left(name)), true});
            links.append({start + name, path.size() - name, QUrl::fromLocalFile(path), false});
        }
    }
    return links;
}

}  // namespace korvelin
