/*
 * Keeps the list of saved articles in a text file and a parsed copy of it in memory. load() fills
 * the copy, and contains() and find() answer from it alone. add() only queues entries: they become
 * visible once save() succeeds. save() reads the file again, appends the queued articles it lacks,
 * replaces it atomically and rebuilds the copy from the new text. Articles are compared by
 * service::pagePath() throughout, so the same key has to be used in any new lookup.
 */
#include "backup/SavedRecord.h"

#include <QFile>
#include <QFileInfo>

#include "page/ServiceAddress.h"
#include "util/AtomicFile.h"

namespace korvelin {

namespace {

const QByteArray kHeader =
    "# Saved articles: backup start time, address, file in html/, numbered title "
    "(tab-separated; \\\\ \\t \\r \\n escaped)\n";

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
        // A lone backslash at the end of a field is kept as it is, since nothing follows it to
        // decode.
        if (field[i] != u'\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        // Takes both characters of a pair at once, so an escaped backslash followed by t gives a
        // backslash and the letter t, not a tab. An unknown pair gives its second character.
        const QChar next = field[++i];
        out += next == u't'   ? QChar(u'\t')
               : next == u'r' ? QChar(u'\r')
               : next == u'n' ? QChar(u'\n')
                              : next;
    }
    return out;
}

// paths may hold more than entries: a line with an address but no file name counts as saved, so
// contains() is true while find() returns nullptr.
struct Parsed {
    QSet<QString> paths;
    std::vector<SavedRecord::Entry> entries;  // lines with at least a file name
};

// The articles the file's text lists, by their service paths and as entries.
Parsed parse(const QByteArray& text) {
    Parsed parsed;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        // Split before unescaping: a tab inside a title is still written as two characters here
        // and cannot be taken for a separator.
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() < 2 || fields[1].isEmpty()) continue;
        const QString address = unescaped(fields[1]);
        const QString path = service::pagePath(address);
        // The first line for an article wins, and later ones are ignored even if they hold more
        // fields.
        if (parsed.paths.contains(path)) continue;
        parsed.paths.insert(path);
        if (fields.size() < 3 || fields[2].isEmpty()) continue;
        // A time that cannot be read gives an invalid QDateTime, and the entry is kept all the
        // same.
        parsed.entries.push_back({QDateTime::fromString(fields[0], Qt::ISODate), address,
                                  unescaped(fields[2]),
                                  fields.size() > 3 ? unescaped(fields[3]) : QString()});
    }
    return parsed;
}

QByteArray lineOf(const SavedRecord::Entry& entry) {
    // Qt writes no offset for a local time. Fixing the offset first turns 14:00 at two hours ahead
    // of UTC into 14:00:00+02:00, which reads the same in another time zone.
    const QDateTime at = entry.at.toOffsetFromUtc(entry.at.offsetFromUtc());
    return (at.toString(Qt::ISODate) + u'\t' + escaped(entry.address) + u'\t' +
            escaped(entry.fileName) + u'\t' + escaped(entry.title) + u'\n')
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
    // Returns before adopt(), so a failed read leaves the earlier contents in place.
    if (!text) return text.error();
    adopt(text.value());
    return Done{};
}

bool SavedRecord::contains(QStringView address) const {
    return paths_.contains(service::pagePath(address));
}

const SavedRecord::Entry* SavedRecord::find(QStringView address) const {
    const auto at = entryByPath_.constFind(service::pagePath(address));
    // Points into entries_, so it is valid only until the next load() or save().
    return at == entryByPath_.cend() ? nullptr : &entries_[size_t(*at)];
}

void SavedRecord::adopt(const QByteArray& text) {
    Parsed parsed = parse(text);
    paths_ = std::move(parsed.paths);
    entries_ = std::move(parsed.entries);
    entryByPath_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        entryByPath_.insert(service::pagePath(entries_[i].address), qsizetype(i));
}

void SavedRecord::add(const std::vector<Entry>& entries) {
    pending_.insert(pending_.end(), entries.begin(), entries.end());
}

Outcome SavedRecord::save() {
    auto current = readRecord(path_);
    if (!current) return current.error();
    QByteArray text = current.value();
    QSet<QString> paths = parse(text).paths;
    if (text.isEmpty()) text = kHeader;
    // Without this, a file whose last line has no line end would have the first new entry glued
    // onto that line.
    if (!text.endsWith('\n')) text += '\n';
    bool added = false;
    for (const Entry& entry : pending_) {
        const QString path = service::pagePath(entry.address);
        if (paths.contains(path)) continue;
        // Also drops a second queued entry for the same article.
        paths.insert(path);
        text += lineOf(entry);
        added = true;
    }
    if (added) {
        auto written = writeFileAtomically(path_, text, IfExists::Replace);
        if (!written) return written.error();
    }
    // Reached only when nothing failed; after an error the queue stays, and a later save() tries
    // it again.
    pending_.clear();
    adopt(text);
    return Done{};
}

}  // namespace korvelin
