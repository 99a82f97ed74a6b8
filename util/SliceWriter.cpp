// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/SliceWriter.h"

#include "util/WriteAll.h"

namespace korvelin {

// Gathers bytes into slices for writeAll() and keeps the first failure in written_, after which
// add() drops its bytes and finish() just reports it.
void SliceWriter::add(QByteArrayView bytes) {
    if (failed()) return;
    held_ += bytes;
    if (held_.size() >= sliceBytes_) write();
}

Outcome SliceWriter::finish() {
    if (!failed() && !held_.isEmpty()) write();
    return written_;
}

void SliceWriter::write() {
    written_ = writeAll(fd_, held_);
    held_.clear();
}

}  // namespace korvelin
