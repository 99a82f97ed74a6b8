// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Commit.h"

#include <fcntl.h>

#include "archive/ContentsPage.h"
#include "util/Durable.h"
#include "util/RegularFile.h"
#include "words/RecordLines.h"
#include "words/RunLines.h"

namespace korvelin {

namespace {

Outcome syncRecord(const BackupFolder& folder) {
    auto record = openRegularFile(folder.savedRecord(), O_RDONLY);
    if (!record)
        return record.error().code() == Failure::NotFound ? Outcome(Done{}) : record.error();
    if (Outcome synced = syncFile(record->get()); !synced)
        return synced.error().about(folder.savedRecord());
    return syncFolder(folder.userDir());
}

}  // namespace

CommitResult commitRun(const BackupFolder& folder, const CommitSteps& steps,
                       const CommitReport& report) {
    CommitResult done;
    bool ok = steps.runComplete;
    auto failed = [&](const Failure& failure, QString (*line)(const QString&)) {
        ok = false;
        report(line(failure.reason()), failure);
    };
    // The record's new lines are made in memory while the disk catches up; nothing is written
    // before it has.
    Pending<Outcome> syncing = steps.syncs->startSync({folder.userDir(), folder.htmlDir()});
    if (steps.record && steps.addToRecord) steps.addToRecord(*steps.record);
    const Outcome synced = syncing.get();
    if (!synced) {
        // The pages may not be on the disk: nothing may vouch for them. The record, the resume
        // point and the contents page stay as they were; the run's journal stays too, so the
        // next run takes in the pages it finds there whole and fetches the others again.
        failed(synced.error(), words::cannotSyncToDisk);
        if (steps.resumePoint && !steps.stopped)
            report(words::failedResumePointKept(), std::nullopt);
        return done;
    }
    // Recorded even when something else failed or a stop came: the next run then fetches only
    // what is missing.
    if (steps.record) {
        if (auto written = steps.record->save(); !written)
            failed(written.error(), words::cannotWriteRecord);
        else
            done.recorded = true;
    }
    // A stopped run moves no resume point: the articles it did not reach are fetched next time.
    if (steps.resumePoint && !steps.stopped) {
        // The point says the record lists the run's pages: a record written since the sync gets
        // to the disk first (a new file's bytes may reach it well after its name).
        // Runs finishing together share one sync of the file system for it.
        if (ok && done.recorded)
            if (Outcome synced = steps.syncs->grouped() ? steps.syncs->sync({folder.userDir()})
                                                        : syncRecord(folder);
                !synced)
                failed(synced.error(), words::cannotSyncToDisk);
        if (!ok) {
            report(words::failedResumePointKept(), std::nullopt);
        } else if (auto stored = steps.book->write(folder.userName(), *steps.resumePoint);
                   !stored) {
            failed(stored.error(), words::cannotWriteResumePoint);
        } else {
            done.resumePointMoved = true;
        }
    }
    if (steps.sectionMissing && !done.resumePointMoved) {
        if (auto stored = steps.book->write(folder.userName(), QString()); !stored)
            failed(stored.error(), words::cannotWriteResumePoint);
    }
    // From the record as it stands now, other runs' lines included, also after a stop, so that
    // every page the record lists is reachable; without a readable record the page written last
    // stays.
    if (!steps.record) return done;
    if (auto written = writeContentsPage(folder, *steps.record,
                                         [&](const QString& line) { report(line, std::nullopt); });
        !written)
        failed(written.error(), words::cannotWriteContentsPage);
    else
        done.contentsWritten = true;
    return done;
}

}  // namespace korvelin
