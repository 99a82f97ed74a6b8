// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/FolderRun.h"

#include "words/RecordLines.h"

namespace korvelin {

FolderRun::FolderRun(QString runName, QString appDir, QString userName, Settings settings,
                     RunSink& sink)
    : appDir_(std::move(appDir)),
      userName_(std::move(userName)),
      settings_(std::move(settings)),
      driver_(std::move(runName), userName_, settings_, sink),
      folder_(appDir_, userName_) {}

Outcome FolderRun::prepare() {
    if (!hasWork()) return Done{};
    if (!blogs_ && ownBlogsWhenAlone_) {
        ownBlogs_ = std::make_unique<BlogsFolder>(appDir_);
        blogs_ = ownBlogs_.get();
    }
    auto claim = blogs_ ? blogs_->claim(userName_) : BackupFolder::claim(appDir_, userName_);
    if (!claim) return claim.error();
    folder_ = claim->folder;
    const FolderUse use = useFolder();
    if (auto ready = driver_.folders().prepare(use.folders, use.lock, use.ownFolders); !ready)
        return ready;
    claim->creating.reset();  // the folder is there: runs of other spellings find it
    return afterClaim();
}

void FolderRun::execute() {
    const std::unique_ptr<LinkSource> source = makeSource();
    driver_.execute(*source, *this, *this, prepared_);
    // Points a run of its own appended to the journal go into config.ini now; they are stored
    // already, so a failure here loses none and the next run folds them.
    if (ownBlogs_)
        if (Outcome closed = ownBlogs_->resumePoints().close(); !closed)
            sink().log(words::resumePointsNotFolded(closed.error().reason()));
}

}  // namespace korvelin
