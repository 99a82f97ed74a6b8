// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvelin {

// A document written as it is made, a slice at a time: what is added is held until the slice is
// full, so a document of any size takes bounded memory and few writes.
class SliceWriter {
public:
    SliceWriter(int fd, qsizetype sliceBytes) : fd_(fd), sliceBytes_(sliceBytes) {}

    // Adds bytes, and writes the slice once it holds sliceBytes or more. Nothing more is written
    // after a write failed.
    void add(QByteArrayView bytes);
    // Writes what is held: 0, or the errno of the first write that failed.
    int finish();
    int error() const { return error_; }

private:
    void write();

    const int fd_;
    const qsizetype sliceBytes_;
    QByteArray held_;
    int error_ = 0;
};

}  // namespace korvelin
