// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "archive/BlogsFolder.h"
#include "config/Settings.h"
#include "run/Fleet.h"
#include "util/Expected.h"

namespace korvelin {

// The backups (or albums) of many blogs into one folder, as both programs run them: one Fleet
// over the folder's shared lookups and resume points (BlogsFolder), its journal folded into
// config.ini at the end.
class BlogsRun {
public:
    enum class Kind { Backup, Album };

    // `refresh`: an album downloads again the pictures that are there.
    BlogsRun(Kind kind, QString dir, QList<FleetBlog> blogs, Settings settings, FleetSink& sink,
             bool refresh = false);
    BlogsRun(const BlogsRun&) = delete;
    BlogsRun& operator=(const BlogsRun&) = delete;

    // Before any request: the users' folders, looked up in one pass. A user name refused for
    // the folder, or two folders of one user whose names differ only in case, fail saying
    // which; nothing must run then.
    [[nodiscard]] Outcome expect();
    // Runs every blog to its end, or until stop(); then the resume points stored in the
    // journal go into config.ini (a failure to fold them is logged: they are stored already).
    // Blocks.
    void run();
    // From any thread, before or during run().
    void stop() { fleet_.stop(); }

    const Fleet& fleet() const { return fleet_; }

private:
    const Kind kind_;
    const QString dir_;
    const bool refresh_;
    FleetSink& sink_;
    BlogsFolder folder_;  // before the fleet, whose runs use it
    Fleet fleet_;
};

}  // namespace korvelin
