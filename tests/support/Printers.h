// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable gtest failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Passes the bytes on unconverted, so a value that is not valid UTF-8 reaches the stream as it is.
inline void PrintTo(const QByteArray& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[';
    // The separator follows the last entry too: a and b print as ["a", "b", ].
    for (const QString& s : l) *os << '"' << s.toStdString() << "\", ";
    *os << ']';
}
QT_END_NAMESPACE
