// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

struct UConverter;

namespace korvelin {

// This thread's ICU "windows-936-2000" converter, reset, writing '?' for a character GBK lacks
// (as Windows does); null when ICU has none. A converter keeps state: never hand it to another
// thread.
UConverter* gbkConverter();

// GBK as ICU's "windows-936-2000" converter reads it (0x80 is the euro sign; a byte that is not
// valid GBK becomes U+FFFD and decoding goes on), through a table made once from that converter:
// the converter stays the source of truth for every byte pair, at a fraction of its cost. Never
// more UTF-16 units than bytes. Thread-safe.
QString gbkToText(QByteArrayView bytes);

// Makes gbkToText()'s table now, once per process: it takes a few milliseconds, which the first
// page decoded otherwise waits for. Thread-safe.
void prepareGbkTable();

// The same through ICU's converter itself: what the table is made from and checked against.
QString gbkToTextByConverter(QByteArrayView bytes);

}  // namespace korvelin
