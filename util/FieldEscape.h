// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace korvelin {

// A field of a tab-separated line the program writes: a backslash, tab, CR or LF inside it is
// written "\\", "\t", "\r" or "\n", so that a field never ends its line or its field early.
QString escapedField(QStringView field);
// The field as text, its escapes undone; a backslash before any other character stands for
// that character.
QString unescapedField(QStringView field);

}  // namespace korvelin
