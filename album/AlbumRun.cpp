// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumRun.h"

#include <QDateTime>

#include "album/PictureDownload.h"
#include "run/WalkSource.h"
#include "service/ServiceAddress.h"
#include "words/RunLines.h"

namespace korvelin {

AlbumRun::AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink, bool refresh)
    : FolderRun(words::albumRun(), std::move(appDir), std::move(userName), std::move(settings),
                sink),
      refresh_(refresh) {}

// A backup of the same user may be writing in the user's folder: only pic/ is the album's.
FolderUse AlbumRun::useFolder() {
    return {{folder().userDir(), folder().albumDir()}, folder().albumLock(), {folder().albumDir()}};
}

std::unique_ptr<LinkSource> AlbumRun::makeSource() {
    return std::make_unique<WalkSource>(
        ListPages{
            [this](int page) { return service::albumPage(settings().blogHost, userName(), page); },
            &PageAccess::pictureLinks, words::albumListFailed(), words::noSuchAlbum(userName())},
        settings(), driver().stopToken(), sink(), driver().threads());
}

TaskResult<> AlbumRun::run(PageAccess& pages, const Launch& launch) {
    return downloadPicture(pages, folder(), launch.link, launch.number, refresh_);
}

std::optional<WarcTarget> AlbumRun::warcTarget() const {
    return WarcTarget{folder().warcFile(QDateTime::currentDateTimeUtc()), QStringLiteral("album")};
}

// The summary vouches for the pictures: they reach the disk first.
void AlbumRun::finish(RunWarc&, RunVerdict& outcome) {
    driver().makeDurable({folder().albumDir()}, outcome);
}

ClosingText AlbumRun::closingText() const {
    // Pictures kept from earlier runs are counted apart; a run that kept none says what it did.
    const int kept = summary().kept;
    return {words::albumClosing(kept), {{words::folderLabel(), folder().albumDir() + u'/'}}};
}

}  // namespace korvelin
