// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

namespace korvelin {

// Writes every byte with plain write(2), so that a full disk or a size limit is reported by its
// own errno; 0 when all was written, else the errno (ENOSPC for a write that made no progress).
int writeAll(int fd, QByteArrayView bytes);

}  // namespace korvelin
