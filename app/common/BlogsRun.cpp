// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlogsRun.h"

#include <QStringList>
#include <memory>
#include <utility>

#include "album/AlbumRun.h"
#include "backup/BackupRun.h"
#include "words/RecordLines.h"

namespace korvelin {

// Runs many blogs into one folder by handing a Fleet a factory that builds a backup or an album
// run for each blog it is asked for. The runs made all borrow the same folder_, so they share its
// lookups and its resume points. expect() must succeed before run() is called, and run() folds the
// journal only once the fleet has returned. The factory captures `this`, which stays valid because
// the class cannot be copied.
BlogsRun::BlogsRun(Kind kind, QString dir, QList<FleetBlog> blogs, Settings settings,
                   FleetSink& sink, bool refresh)
    : kind_(kind),
      dir_(std::move(dir)),
      refresh_(refresh),
      sink_(sink),
      folder_(dir_),
      fleet_(
          std::move(blogs), std::move(settings),
          [this](const QString& user, const Settings& blogSettings, RunSink& blogSink,
                 RunShare share) -> std::unique_ptr<Run> {
              if (kind_ == Kind::Backup) {
                  auto run = std::make_unique<BackupRun>(dir_, user, blogSettings, blogSink);
                  run->useBlogsFolder(&folder_);
                  run->share(std::move(share));
                  return run;
              }
              auto run = std::make_unique<AlbumRun>(dir_, user, blogSettings, blogSink, refresh_);
              run->useBlogsFolder(&folder_);
              run->share(std::move(share));
              return run;
          },
          sink) {}

Outcome BlogsRun::expect() {
    QStringList users;
    users.reserve(fleet_.blogs().size());
    for (const FleetBlog& blog : fleet_.blogs()) users.append(blog.user);
    return folder_.expect(users);
}

void BlogsRun::run() {
    fleet_.run();
    if (Outcome closed = folder_.resumePoints().close(); !closed)
        sink_.log(words::resumePointsNotFolded(closed.error().reason()));
}

}  // namespace korvelin
