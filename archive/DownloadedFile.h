// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "service/PageAccess.h"

namespace korvelin {

// Why a download into a file failed.
struct DownloadFailure {
    bool fetching = true;  // the download failed; else the file could not be written
    // The download's error as it came; for the file, FileWrite with the reason.
    Failure error;
};

// Streams `address` into the file at `path` (in a folder that exists) through a temporary file
// renamed over it: the file is whole, or as it was. Nothing when the file is in place.
std::optional<DownloadFailure> downloadToFile(PageAccess& pages, const QString& address,
                                              const QString& path);

}  // namespace korvelin
