// SPDX-License-Identifier: GPL-3.0-or-later
#include "VerifyCommand.h"

#include "RunSteps.h"
#include "archive/FolderCheck.h"
#include "backup/RepairRun.h"
#include "util/OneLine.h"

namespace korvelin::cli {

namespace {

// Names read from the folder's files are shown with their control characters escaped.
void printLine(std::FILE* to, const QString& line) {
    const QByteArray bytes = escapedControls(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

// Prints what is wrong as it is found; keeps it only for a repair, so a check of any size runs
// in bounded memory.
VerifyReport check(const BackupFolder& folder, const Settings& settings, std::FILE* out,
                   std::FILE* err, std::vector<Damage>* keep = nullptr) {
    const VerifyReport report =
        verifyBackup(folder, settings.articlePictures, [out, keep](const Damage& damage) {
            printLine(out, damage.line);
            if (keep) keep->push_back(damage);
        });
    printLine(err, report.summary());
    return report;
}

}  // namespace

int runVerify(const Request& request, const Settings& settings, RunSink& sink,
              StopSignals& stopSignals, std::FILE* out, std::FILE* err) {
    auto found = BackupFolder::find(request.dir, request.user);
    if (!found) {
        printLine(err, found.error().reason());
        return kUsage;
    }
    std::vector<Damage> damage;
    const VerifyReport report =
        check(found.value(), settings, out, err, request.repair ? &damage : nullptr);
    if (report.whole()) return kCompleted;
    if (!request.repair) return kFailed;
    RepairRun repair(request.dir, request.user, settings, damage, sink);
    if (!prepareRun(repair, sink)) return kFailed;
    if (const std::optional<int> signalled = workUntilStopped(
            stopSignals, [&repair] { repair.stop(); }, [&repair] { repair.execute(); }))
        return *signalled;
    return check(found.value(), settings, out, err).whole() ? kCompleted : kFailed;
}

}  // namespace korvelin::cli
