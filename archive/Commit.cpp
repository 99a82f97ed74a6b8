// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Commit.h"

#include "archive/ContentsPage.h"
#include "archive/ResumeState.h"
#include "util/Durable.h"

namespace korvelin {

CommitResult commitRun(const BackupFolder& folder, const CommitSteps& steps,
                       const CommitReport& report) {
    CommitResult done;
    bool ok = steps.runComplete;
    auto failed = [&](const Failure& failure, const QString& line) {
        ok = false;
        report(line.arg(failure.reason()), failure);
    };
    if (auto synced = syncFileSystems({folder.userDir(), folder.htmlDir()}); !synced)
        failed(synced.error(), QStringLiteral(">无法将文件写入磁盘 %1"));
    // Recorded even when something failed or a stop came: the next run then fetches only what
    // is missing.
    if (steps.record) {
        if (steps.addToRecord) steps.addToRecord(*steps.record);
        if (auto written = steps.record->save(); !written)
            failed(written.error(), QStringLiteral(">无法写入已保存文章记录 %1"));
        else
            done.recorded = true;
    }
    // A stopped run moves no resume point: the articles it did not reach are fetched next time.
    if (steps.resumePoint && !steps.stopped) {
        if (!ok) {
            report(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。"),
                   std::nullopt);
        } else if (auto stored = ResumeState(folder).write(*steps.resumePoint); !stored) {
            failed(stored.error(), QStringLiteral(">无法写入断点文件 %1"));
        } else {
            done.resumePointMoved = true;
        }
    }
    // From the record as it stands now, other runs' lines included, also after a stop, so that
    // every page the record lists is reachable; without a readable record the page written last
    // stays.
    if (!steps.record) return done;
    if (auto written = writeContentsPage(folder, *steps.record,
                                         [&](const QString& line) { report(line, std::nullopt); });
        !written)
        failed(written.error(), QStringLiteral(">无法写入目录页 %1"));
    else
        done.contentsWritten = true;
    return done;
}

}  // namespace korvelin
