// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "archive/FolderCheck.h"
#include "archive/SavedRecord.h"
#include "backup/ArticleDownload.h"
#include "fetch/FolderRun.h"
#include "fetch/PictureStore.h"
#include "run/TaskResults.h"

namespace korvelin {

// verify --repair: fetches again exactly what a check found missing or incomplete — each damaged
// article's page, written over its file under the title it was saved with, and its pictures
// (kept when ArticlePictures is on or the folder keeps pictures already); an article only the
// index page still listed goes back into the record (a page nothing lists is named: it holds no
// address to record it by); then the contents page is written again
// from the record. It runs like a backup: under the user's backup lock, with the settings'
// blog host (whatever host the record names), pacing and retries, stopped by stop().
class RepairRun : public FolderRun {
public:
    // prepare() takes the user's backup lock and reads the record; with nothing to repair it
    // takes nothing and the run does nothing.
    RepairRun(QString appDir, QString userName, Settings settings,
              const std::vector<Damage>& damage, RunSink& sink);

    // Whether the run wrote the contents page again.
    bool contentsWritten() const { return contentsWritten_; }

private:
    bool hasWork() const override { return !pages_.empty() || rewriteContents_; }
    FolderUse useFolder() override;
    Outcome afterClaim() override;
    std::unique_ptr<LinkSource> makeSource() override;
    TaskResult<> run(PageAccess& pages, const Launch& launch) override;
    void begin(RunVerdict& outcome) override;
    void finish(RunWarc& archive, RunVerdict& outcome) override;
    ClosingText closingText() const override;
    int countedApart() const override { return picturesAdded_; }

    struct DamagedPage {
        ArticleEntry article;  // as the check found it: address and key, file, numbered title
        bool refetch = false;  // gone or cut: written from the service; else pictures only
    };
    // Each page once, by file name; the run's tasks in this order.
    std::vector<DamagedPage> pages_;
    TaskResults<SavedArticle> results_;  // as the tasks finish
    bool rewriteContents_ = false;
    bool recordFromIndex_ = false;  // the index page lists pages the record lacks
    QStringList unrecorded_;        // pages in html/ that nothing listed
    bool keepPictures_ = false;
    std::unique_ptr<PictureStore> pictures_;
    SavedRecord record_;
    bool recordRead_ = false;
    QDateTime startedAt_;
    bool contentsWritten_ = false;
    std::atomic<int> picturesAdded_ = 0;  // pages written again only for their pictures
};

}  // namespace korvelin
