// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/SliceWriter.h"

#include "util/WriteAll.h"

namespace korvelin {

void SliceWriter::add(QByteArrayView bytes) {
    if (error_ != 0) return;
    held_ += bytes;
    if (held_.size() >= sliceBytes_) write();
}

int SliceWriter::finish() {
    if (error_ == 0 && !held_.isEmpty()) write();
    return error_;
}

void SliceWriter::write() {
    error_ = writeAll(fd_, held_);
    held_.clear();
}

}  // namespace korvelin
