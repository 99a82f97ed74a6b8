#include "backup/SavedRecord.h"

#include <QFile>
#include <QFileInfo>

#include "page/ServiceAddress.h"
#include "util/AtomicFile.h"

namespace korvelin {

namespace {

const QByteArray kHeader =
    "# Saved articles: backup start time, address, file in html/ (tab-separated; "
    "\\\\ \\t \\r \\n escaped)\n";

QString escaped(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (QChar c : field) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString unescaped(QStringView field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const QChar next = field[++i];
        out += next == u't'   ? QChar(u'\t')
               : next == u'r' ? QChar(u'\r')
               : next == u'n' ? QChar(u'\n')
                              : next;
    }
    return out;
}

// The service paths of the articles the file's text lists.
QSet<QString> pathsIn(const QByteArray& text) {
    QSet<QString> paths;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() < 2 || fields[1].isEmpty()) continue;
        paths.insert(service::pagePath(unescaped(fields[1])));
    }
    return paths;
}

QByteArray lineOf(const SavedRecord::Entry& entry) {
    const QDateTime at = entry.at.toOffsetFromUtc(entry.at.offsetFromUtc());
    return (at.toString(Qt::ISODate) + u'\t' + escaped(entry.address) + u'\t' +
            escaped(entry.fileName) + u'\n')
        .toUtf8();
}

// The file's bytes; empty when there is no file.
Expected<QByteArray> readRecord(const QString& path) {
    QFile file(path);
    if (!file.exists()) return QByteArray();
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("%1: %2").arg(
            path, QFileInfo(path).isDir() ? QStringLiteral("is a folder") : file.errorString())};
    return file.readAll();
}

}  // namespace

Outcome SavedRecord::load() {
    auto text = readRecord(path_);
    if (!text) return text.error();
    paths_ = pathsIn(text.value());
    return Done{};
}

bool SavedRecord::contains(QStringView address) const {
    return paths_.contains(service::pagePath(address));
}

void SavedRecord::add(const std::vector<Entry>& entries) {
    pending_.insert(pending_.end(), entries.begin(), entries.end());
}

Outcome SavedRecord::save() {
    auto current = readRecord(path_);
    if (!current) return current.error();
    QByteArray text = current.value();
    QSet<QString> paths = pathsIn(text);
    if (text.isEmpty()) text = kHeader;
    if (!text.endsWith('\n')) text += '\n';
    bool added = false;
    for (const Entry& entry : pending_) {
        const QString path = service::pagePath(entry.address);
        if (paths.contains(path)) continue;
        paths.insert(path);
        text += lineOf(entry);
        added = true;
    }
    if (added) {
        auto written = writeFileAtomically(path_, text, IfExists::Replace);
        if (!written) return written.error();
    }
    pending_.clear();
    paths_ = std::move(paths);
    return Done{};
}

}  // namespace korvelin
