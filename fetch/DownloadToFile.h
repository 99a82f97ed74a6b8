// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "service/PageAccess.h"

namespace korvelin {

// Streams `address` into the file at `path` (in a folder that exists) through a temporary file
// renamed over it: the file is whole, or as it was. A failure is the download's as it came, or
// FileWrite when the file could not be written.
Outcome downloadToFile(PageAccess& pages, const QString& address, const QString& path);

}  // namespace korvelin
