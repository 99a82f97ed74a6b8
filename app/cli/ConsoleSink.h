#pragma once

#include <mutex>

#include "run/RunSink.h"

namespace korvelin {

// Prints a run's lines to stdout as UTF-8, one per line, in the order they happen; on a
// terminal, keeps a live progress line on stderr.
class ConsoleSink : public RunSink {
public:
    ConsoleSink();
    void log(const QString& line) override;
    void progress(const RunProgress& p) override;
    void finished(const RunSummary&) override;

private:
    void clearProgress();

    std::mutex mutex_;
    bool live_ = false;  // stderr is a terminal
    bool progressShown_ = false;
};

}  // namespace korvelin
