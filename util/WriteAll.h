// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include "util/Expected.h"

namespace korvelin {

// Writes every byte with plain write(2), so that a full disk or a size limit is reported in its
// own words; a write that makes no progress fails as a full disk. The reason is the system's
// words alone: the caller says of what (Failure::about).
Outcome writeAll(int fd, QByteArrayView bytes);

}  // namespace korvelin
