#pragma once

#include <QElapsedTimer>
#include <cstdio>
#include <mutex>
#include <optional>

#include "RunStatus.h"
#include "Terminal.h"
#include "run/RunSink.h"

namespace korvelin::cli {

// What a log line reports. The runs hand over text only, so the console tells them apart by
// their form: notices start with ">", a task's failure reads "N 下载失败 …" or "N 保存失败 …"
// ("N 图片下载失败 …" and "N 图片保存失败 …" for a picture inside an article).
enum class LineKind { Saved, Failed, Notice };
LineKind kindOf(QStringView line);

// Prints a run's lines as UTF-8, in the order they happen: what was saved to `out` (none with
// quiet), failures, notices and the summary to `err`. With line controls, a status line stays
// at the bottom of `err`: cleared before each line is printed and drawn again after it, until
// the run finishes.
class ConsoleSink : public RunSink {
public:
    ConsoleSink(std::FILE* out, std::FILE* err, std::optional<LineControls> status, QString noun,
                bool quiet);

    void log(const QString& line) override;
    void progress(const RunProgress& p) override;
    void finished(const RunSummary&) override;

private:
    void clearStatus();
    void drawStatus();

    std::mutex mutex_;
    std::FILE* out_;
    std::FILE* err_;
    std::optional<LineControls> controls_;
    bool quiet_;
    RunStatus status_;
    QElapsedTimer clock_;
    bool statusShown_ = false;
    bool runEnded_ = false;
};

}  // namespace korvelin::cli
