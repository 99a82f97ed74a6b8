// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/RunSink.h"
#include "util/OneLine.h"

namespace korvelin {

// Hands every line on to another sink as one line, any control character in it shown escaped
// (a folder given with a line break in its name); progress and the end pass unchanged.
class OneLineSink : public RunSink {
public:
    explicit OneLineSink(RunSink& sink) : sink_(sink) {}
    void log(const QString& line) override { sink_.log(escapedControls(line)); }
    void taskLine(LineKind kind, const QString& line) override {
        sink_.taskLine(kind, escapedControls(line));
    }
    void trace(const QString& line) override { sink_.trace(escapedControls(line)); }
    bool tracing() const override { return sink_.tracing(); }
    void progress(const RunProgress& p) override { sink_.progress(p); }
    void finished(const RunSummary& s) override { sink_.finished(s); }

private:
    RunSink& sink_;
};

}  // namespace korvelin
