// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include "util/Expected.h"

namespace korvelin::ini {

// Longest value a read returns, as the Windows private-profile reader does with its buffer.
inline constexpr int kMaxValueLength = 2047;
// Largest file read or rewritten; nothing this program writes comes near it.
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Private-profile semantics: section and key names match without regard to case, the first
// matching section wins, and every other line is kept as it stands.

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

// File-level. A missing file reads as empty; one over kMaxFileBytes is refused. Writing creates
// the file or replaces it atomically, under a lock file so that two programs never lose each
// other's sections; a failure names the file and the system's reason.
Expected<QByteArray> readBytes(const QString& path);
Expected<QString> readValue(const QString& path, QStringView section, QStringView key);
Outcome writeValue(const QString& path, QStringView section, QStringView key, QStringView value);

}  // namespace korvelin::ini
