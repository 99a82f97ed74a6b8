// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "util/Expected.h"

namespace korvelin {

// A document written as it is made, a slice at a time: what is added is held until the slice is
// full, so a document of any size takes bounded memory and few writes.
class SliceWriter {
public:
    SliceWriter(int fd, qsizetype sliceBytes) : fd_(fd), sliceBytes_(sliceBytes) {}

    // Adds bytes, and writes the slice once it holds sliceBytes or more. Nothing more is written
    // after a write failed.
    void add(QByteArrayView bytes);
    // Writes what is held; the first write that failed, in the system's words (the caller says
    // of what).
    Outcome finish();
    bool failed() const { return !written_; }

private:
    void write();

    const int fd_;
    const qsizetype sliceBytes_;
    QByteArray held_;
    Outcome written_ = Done{};
};

}  // namespace korvelin
