// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

#include "archive/BlogsFolder.h"
#include "config/Settings.h"
#include "run/Run.h"
#include "run/RunDriver.h"

namespace korvelin {

// One download of the user's default album: walks the album pages and downloads
// into {appDir}/{user}/pic through the pool every picture that is not there yet, or every one
// with `refresh`. It reads and writes no resume point.
class AlbumRun : public Run, private RunKind, private RunTask {
public:
    AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink,
             bool refresh = false);

    // The command's preparation: finds or creates the user's folder (see
    // BackupFolder::claim()), creates pic/ in it and takes the user's album lock.
    [[nodiscard]] Outcome prepare() override;
    void execute() override;
    void cancel() override { driver_.cancel(); }
    const RunSummary& summary() const override { return driver_.summary(); }
    void shareHost(HostShare* share) { driver_.shareHost(share); }
    // Finds the user's folder through `blogs` (which must outlive the run), shared with the other
    // runs on the folder. Set before prepare().
    void useBlogsFolder(BlogsFolder* blogs) { blogs_ = blogs; }
    void share(RunShare share) { driver_.share(std::move(share)); }

private:
    TaskReport run(PageAccess& pages, const Launch& launch) override;
    std::optional<WarcTarget> warcTarget() const override;
    void finish(RunArchive& archive, RunOutcome& outcome) override;
    ClosingText closingText() const override;

    const QString appDir_;
    const QString userName_;
    const Settings settings_;
    RunDriver driver_;
    BackupFolder folder_;           // settled by prepare()
    BlogsFolder* blogs_ = nullptr;  // shared; none: the folder is looked at on its own
    const bool refresh_;
};

}  // namespace korvelin
