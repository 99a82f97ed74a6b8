// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korvelin {

// The line with every control character (U+0000-U+001F, U+007F, U+0085) and the Unicode line
// and paragraph separators shown as a space: text from the service, such as a title holding a
// line break, can never start a line of its own.
QString oneLine(QString line);

// Text a user gave (a value, a name, a path) as a message quotes it: on one line, and every
// control character shown, "\r", "\n" and "\t" as such, the others of C0 and DEL as "\xNN", those
// of C1 and the Unicode line and paragraph separators as "\uNNNN"; nothing else changes.
QString escapedControls(QStringView text);

// Whether a byte is a control character (0x00-0x1F, 0x7F).
bool isControlByte(char c);

// The same for bytes, whatever their encoding: every control byte (0x00-0x1F, 0x7F) shown as a
// space.
QByteArray oneLine(QByteArrayView line);
inline QByteArray oneLine(const QByteArray& line) {
    return oneLine(QByteArrayView(line));
}

}  // namespace korvelin
