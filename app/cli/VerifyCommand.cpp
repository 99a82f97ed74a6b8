#include "VerifyCommand.h"

#include "backup/Verify.h"

namespace korvelin::cli {

namespace {

void printLine(std::FILE* to, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

VerifyReport check(const Request& request, const Settings& settings, std::FILE* out,
                   std::FILE* err) {
    VerifyReport report = verifyBackup(request.dir, request.user, settings.articlePictures != 0);
    for (const Damage& damage : report.damage) printLine(out, damage.line);
    printLine(err, report.summary());
    return report;
}

}  // namespace

int runVerify(const Request& request, const Settings& settings, RunSink& sink, std::FILE* out,
              std::FILE* err) {
    const VerifyReport report = check(request, settings, out, err);
    if (report.whole()) return kCompleted;
    if (!request.repair) return kFailed;
    const RepairResult repaired = repairBackup(request.dir, request.user, settings, report, sink);
    printLine(err,
              QStringLiteral(">修复：重新保存 %1 篇，失败 %2 篇%3。")
                  .arg(repaired.fetched)
                  .arg(repaired.failed)
                  .arg(repaired.contentsWritten ? QStringLiteral("，目录页已重写") : QString()));
    return check(request, settings, out, err).whole() ? kCompleted : kFailed;
}

}  // namespace korvelin::cli
