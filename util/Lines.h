// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

namespace korvelin {

// Whether the lines handed on keep their "\n".
enum class LineEnds { Drop, Keep };

// Hands `each(line, start)` every line of `text` in order with where it starts, until it
// returns false; a "\r" before the "\n" stays. The last line may lack its "\n"; text that ends
// with one has no empty line after it. False when `each` stopped the walk.
template <typename Each>
bool forEachLine(QByteArrayView text, Each&& each, LineEnds ends = LineEnds::Drop) {
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype newline = text.indexOf('\n', start);
        const qsizetype end = newline < 0 ? text.size() : newline;
        const qsizetype next = newline < 0 ? text.size() : newline + 1;
        if (!each(text.sliced(start, (ends == LineEnds::Keep ? next : end) - start), start))
            return false;
        start = next;
    }
    return true;
}

}  // namespace korvelin
