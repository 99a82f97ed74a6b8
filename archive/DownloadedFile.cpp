// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/DownloadedFile.h"

#include "http/TransferFailure.h"
#include "util/AtomicFile.h"

namespace korvelin {

// Streams a download into a temporary file that replaces the target only on success, and tells a
// failed fetch from a failed write by keeping the fetch error outside the write callback.
std::optional<DownloadFailure> downloadToFile(PageAccess& pages, const QString& address,
                                              const QString& path) {
    std::optional<Failure> fetchFailed;
    auto written = writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            auto downloaded = pages.downloadTo(address, fd);
            if (downloaded) return Done{};
            fetchFailed = downloaded.error();
            return Failure(downloaded.error().reason());
        },
        IfExists::Replace);
    // Checked first, because a failed fetch makes the write fail as well.
    if (fetchFailed) return DownloadFailure{true, *fetchFailed};
    if (!written)
        return DownloadFailure{false,
                               transferFailure(Failure::FileWrite, written.error().reason())};
    return std::nullopt;
}

}  // namespace korvelin
