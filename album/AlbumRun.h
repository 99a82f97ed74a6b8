// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <variant>

#include "archive/BackupFolder.h"
#include "config/Settings.h"
#include "run/PageRun.h"

namespace korvelin {

// One download of the user's default album: walks the album pages and downloads
// into {appDir}/{user}/pic through the pool every picture that is not there yet, or every one
// with `refresh`. It reads and writes no resume point.
class AlbumRun : public PageRun<std::monostate> {
public:
    AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink,
             bool refresh = false);

    // The command's preparation: finds or creates the user's folder (see
    // BackupFolder::claim()), creates pic/ in it and takes the user's album lock.
    [[nodiscard]] Outcome prepare() override;

private:
    ListPages listPages() const override;
    TaskOutcome<std::monostate> runTask(RunContext<std::monostate>& ctx, const QString& link,
                                        int launchIndex) override;
    std::optional<WarcTarget> warcTarget() const override;
    void finish(std::vector<std::monostate> results, RunOutcome& outcome) override;
    QString runName() const override;
    SummaryText summaryText() const override;

    BackupFolder folder_;  // settled by prepare()
    const bool refresh_;
};

}  // namespace korvelin
