// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "fetch/FolderRun.h"

namespace korvelin {

// One download of the user's default album: walks the album pages and downloads
// into {appDir}/{user}/pic through the pool every picture that is not there yet, or every one
// with `refresh`. It reads and writes no resume point.
class AlbumRun : public FolderRun {
public:
    // prepare() finds or creates the user's folder, creates pic/ in it and takes the user's
    // album lock.
    AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink,
             bool refresh = false);

private:
    FolderUse useFolder() override;
    std::unique_ptr<LinkSource> makeSource() override;
    TaskResult<> run(PageAccess& pages, const Launch& launch) override;
    std::optional<WarcTarget> warcTarget() const override;
    void finish(RunWarc& archive, RunVerdict& outcome) override;
    ClosingText closingText() const override;

    const bool refresh_;
};

}  // namespace korvelin
