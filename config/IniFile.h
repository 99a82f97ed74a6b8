#pragma once

#include <QString>
#include <QStringView>

#include "util/Expected.h"

namespace korvelin::ini {

// Longest value a read returns, as the Windows private-profile reader does with its buffer.
inline constexpr int kMaxValueLength = 2047;

// Text-level operations with private-profile semantics: section and key names match without
// regard to case, the first matching section wins, and every other line is kept as it stands.

// Value of key in section; empty when the section or the key is missing.
QString valueIn(QStringView text, QStringView section, QStringView key);

// The text with key in section set to value; the section or key is appended when missing.
QString withValue(QStringView text, QStringView section, QStringView key, QStringView value);

// File-level operations (UTF-8). A missing file reads as empty; writing creates it and replaces
// it atomically, under a lock file so that two programs never lose each other's sections.
Expected<QString> readValue(const QString& path, QStringView section, QStringView key);
Outcome writeValue(const QString& path, QStringView section, QStringView key, QStringView value);

}  // namespace korvelin::ini
