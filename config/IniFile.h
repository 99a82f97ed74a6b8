// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>

#include "config/IniEncoding.h"
#include "util/Expected.h"

namespace korvelin::ini {

// Longest value a read returns, as the Windows private-profile reader does with its buffer.
inline constexpr int kMaxValueLength = 2047;
// Largest file read whole (readBytes(), for settings). Files read and edited as streams
// (scanFile(), editFile()) have no bound: memory stays the same whatever their length.
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Private-profile semantics: section and key names match without regard to case, the first
// matching section wins, and every other line is kept as it stands.

// A section's name as sections are matched: two names match when these are equal.
QString sectionKey(QStringView section);
// Its hash (KeySet::hashOf()), as a scan tells the sections it meets.
std::uint64_t sectionHash(QStringView section);

// Text-level, for text already decoded.
// Value of key in section; empty when the section or the key is missing.
QString valueIn(QStringView text, QStringView section, QStringView key);
// The text with key in section set to value; the section or key is appended when missing.
QString withValue(QStringView text, QStringView section, QStringView key, QStringView value);

// Whether the text has the section, matched as above.
bool hasSection(QStringView text, QStringView section);

// The key lines of a section in file order, lines starting with ";" or "#" left out.
struct Entry {
    QString key;
    QString value;  // trimmed and unquoted
    int line;       // 1-based
};
QList<Entry> entriesIn(QStringView text, QStringView section);

// Byte-level, for a file as stored: its encoding comes from its byte-order mark (see
// IniEncoding.h), and an edit keeps every line it does not change byte for byte.
QString decode(QByteArray bytes);
QString valueInBytes(QByteArray bytes, QStringView section, QStringView key);
QByteArray withValueInBytes(QByteArray bytes, QStringView section, QStringView key,
                            QStringView value);

// One key set in one section by an edit.
struct Change {
    QString section;
    QString key;
    QString value;
};
// What a scan found of a section.
struct Found {
    bool section = false;  // the section is there
    QString value;         // the key's value in it; empty when either is missing
};

// Bytes edited as they come: every change is made in one pass, each as withValueInBytes()
// makes it, the first change of a section winning. Several changes to one section are not
// supported; the last one given wins.
class Edit {
public:
    explicit Edit(const QList<Change>& changes);
    // Bytes known to be in `encoding`, without a mark (text held as UTF-16LE).
    Edit(const QList<Change>& changes, Encoding encoding);
    ~Edit();
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    // The next piece of the file; what is ready to be written goes to `out`.
    void feed(QByteArrayView piece, QByteArray& out);
    // The end of the file: the rest goes to `out`.
    void finish(QByteArray& out);

private:
    class State;
    State* state_;
};

// File-level. A missing file reads as empty; a link at the path is followed (config.ini may be
// kept elsewhere); what is not a regular file is an error at once. A failure names the file and
// the system's reason.

// Reads the whole file, refusing one over kMaxFileBytes.
Expected<QByteArray> readBytes(const QString& path);
// Reads the file once, in pieces: for each section `wanted` takes (by its sectionHash()), what
// it holds of `key`, by the same hash. Sections not wanted cost nothing but the pass.
using WantedSection = std::function<bool(std::uint64_t sectionHash)>;
Expected<QHash<std::uint64_t, Found>> scanFile(const QString& path, const WantedSection& wanted,
                                               QStringView key);
Expected<QString> readValue(const QString& path, QStringView section, QStringView key);

// The lock file under which every writer changes the file, so that two programs never lose
// each other's sections.
QString lockFileOf(const QString& path);
// Makes the changes in one pass over the file, written to a new file beside it that replaces it
// once synced, its folder synced after. The caller holds the lock (lockFileOf()).
Outcome editFileLocked(const QString& path, const QList<Change>& changes);
// Adds sections the file does not hold, each with its change, at the file's end, in the file's
// encoding and line ends, as editFileLocked() would write them, without reading or writing the
// rest: the caller knows that no change's section is there. Synced before it returns. The
// caller holds the lock.
Outcome appendSectionsLocked(const QString& path, const QList<Change>& changes);
// The same, taking the lock for it (waiting up to 10 s for another writer).
Outcome writeValue(const QString& path, QStringView section, QStringView key, QStringView value);

}  // namespace korvelin::ini
