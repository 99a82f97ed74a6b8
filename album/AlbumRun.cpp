// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumRun.h"

#include <QDateTime>

#include "album/PictureDownload.h"
#include "run/WalkSource.h"
#include "service/ServiceAddress.h"
#include "words/RunLines.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink, bool refresh)
    : appDir_(std::move(appDir)),
      userName_(std::move(userName)),
      settings_(std::move(settings)),
      driver_(words::albumRun(), userName_, settings_, sink),
      folder_(appDir_, userName_),
      refresh_(refresh) {}

Outcome AlbumRun::prepare() {
    auto claim = blogs_ ? blogs_->claim(userName_) : BackupFolder::claim(appDir_, userName_);
    if (!claim) return claim.error();
    folder_ = claim->folder;
    // A backup of the same user may be writing in the user's folder: only pic/ is the album's.
    return driver_.folders().prepare({folder_.userDir(), folder_.albumDir()}, folder_.albumLock(),
                                     {folder_.albumDir()});
}

void AlbumRun::execute() {
    WalkSource source(
        {[this](int page) { return service::albumPage(settings_.blogHost, userName_, page); },
         &PageAccess::pictureLinks, words::albumListFailed(), words::noSuchAlbum(userName_)},
        settings_, driver_.stopToken(), driver_.sink());
    driver_.execute(source, *this, *this, {});
}

TaskReport AlbumRun::run(PageAccess& pages, const Launch& launch) {
    return downloadPicture(pages, folder_, launch.link, launch.number, refresh_);
}

std::optional<WarcTarget> AlbumRun::warcTarget() const {
    return WarcTarget{folder_.warcFile(QDateTime::currentDateTimeUtc()), QStringLiteral("album")};
}

// The summary vouches for the pictures: they reach the disk first.
void AlbumRun::finish(RunArchive&, RunOutcome& outcome) {
    driver_.makeDurable({folder_.albumDir()}, outcome);
}

ClosingText AlbumRun::closingText() const {
    // Pictures kept from earlier runs are counted apart; a run that kept none says what it did.
    const int kept = summary().kept;
    return {words::albumClosing(kept), {{words::folderLabel(), folder_.albumDir() + u'/'}}};
}

}  // namespace korvelin
