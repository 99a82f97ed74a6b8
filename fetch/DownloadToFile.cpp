// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/DownloadToFile.h"

#include "http/TransferFailure.h"
#include "util/AtomicFile.h"

namespace korvelin {

// Runs the download inside the atomic write and keeps its failure aside, so the caller can tell a
// failed transfer from a failed write.
Outcome downloadToFile(PageAccess& pages, const QString& address, const QString& path) {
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
    // Checked first: a failed download fails the write too, and would otherwise be reported as
    // FileWrite.
    if (fetchFailed) return *fetchFailed;
    if (!written) return transferFailure(Failure::FileWrite, written.error().reason());
    return Done{};
}

}  // namespace korvelin
