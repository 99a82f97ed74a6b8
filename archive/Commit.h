// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "archive/BackupFolder.h"
#include "archive/ResumeBook.h"
#include "archive/SavedRecord.h"
#include "util/Expected.h"
#include "util/RunSyncs.h"

namespace korvelin {

// What a run hands over once its pages, pictures and index document are written.
struct CommitSteps {
    // The run's articles go into the record here; null when the record could not be read (it
    // is then neither written nor used for the contents page).
    SavedRecord* record = nullptr;
    std::function<void(SavedRecord&)> addToRecord;
    // Whether the run was stopped: its pages are recorded and listed, the resume point stays.
    bool stopped = false;
    // Whether the run itself succeeded so far; the resume point needs that and every step here.
    bool runComplete = true;
    // Where resume points are stored; needed with a point or a section to write.
    ResumeBook* book = nullptr;
    // The point to store; nothing: the run does not move one.
    std::optional<QString> resumePoint;
    // The user has no section in config.ini (a first backup, or the section deleted) and the
    // blog answered: the section is written, without a point when the point does not move, so
    // that from then on the record decides what later backups skip, even after this run failed
    // or was stopped.
    bool sectionMissing = false;
    // The run's syncs (required): the final sync takes in the write-back the run started earlier,
    // so that its failure fails the commit as the final sync's would.
    RunSyncs* syncs = nullptr;
};

// Reports a step: the line for the log, and the failure when the step failed.
using CommitReport =
    std::function<void(const QString& line, const std::optional<Failure>& failure)>;

// Which steps were done.
struct CommitResult {
    bool recorded = false;
    bool resumePointMoved = false;
    bool contentsWritten = false;
};

// Makes a run's work part of the backup, in the one order that keeps every vouch true: what
// the run wrote reaches the disk; then the record lists it; then, for a run that was not
// stopped, the resume point moves, only when the run and every step before succeeded and once
// the record is on the disk too; then the contents page is written again from the record, after
// a stop too. A failed step is reported and the later ones that would vouch for it are left
// out: after a failed sync nothing more is written, since the record would list pages that may
// not be on the disk (the run's journal lets the next run take in those that are); after a
// record that could not be written, the resume point stays and the contents page is written
// from the record as it was.
CommitResult commitRun(const BackupFolder& folder, const CommitSteps& steps,
                       const CommitReport& report);

}  // namespace korvelin
