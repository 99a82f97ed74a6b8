// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/OneLine.h"

#include <algorithm>

namespace korvelin {

namespace {
bool breaksLine(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
}
}  // namespace

bool isControlByte(char c) {
    return uchar(c) < 0x20 || uchar(c) == 0x7f;
}

QString oneLine(QString line) {
    if (std::any_of(line.cbegin(), line.cend(), breaksLine))
        for (QChar& c : line)
            if (breaksLine(c)) c = u' ';
    return line;
}

QByteArray oneLine(QByteArrayView line) {
    QByteArray out = line.toByteArray();
    for (char& c : out)
        if (isControlByte(c)) c = ' ';
    return out;
}

}  // namespace korvelin
