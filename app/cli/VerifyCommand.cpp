// SPDX-License-Identifier: GPL-3.0-or-later
#include "VerifyCommand.h"

#include "archive/FolderCheck.h"
#include "backup/RepairRun.h"

namespace korvelin::cli {

namespace {

void printLine(std::FILE* to, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

VerifyReport check(const Request& request, const Settings& settings, std::FILE* out,
                   std::FILE* err) {
    VerifyReport report =
        verifyBackup(BackupFolder::find(request.dir, request.user), settings.articlePictures != 0);
    for (const Damage& damage : report.damage) printLine(out, damage.line);
    printLine(err, report.summary());
    return report;
}

}  // namespace

int runVerify(const Request& request, const Settings& settings, RunSink& sink,
              StopSignals& stopSignals, std::FILE* out, std::FILE* err) {
    const VerifyReport report = check(request, settings, out, err);
    if (report.whole()) return kCompleted;
    if (!request.repair) return kFailed;
    RepairRun repair(request.dir, request.user, settings, report, sink);
    if (auto prepared = repair.prepare(); !prepared) {
        sink.log(prepared.error().reason());
        return kFailed;
    }
    stopSignals.onStop([&repair] { repair.cancel(); });
    repair.execute();
    stopSignals.onStop({});
    if (stopSignals.received() != 0) return 128 + stopSignals.received();
    return check(request, settings, out, err).whole() ? kCompleted : kFailed;
}

}  // namespace korvelin::cli
