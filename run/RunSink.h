// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvelin {

struct RunProgress {
    int found = 0;  // tasks launched so far
    int done = 0;   // tasks finished, failed ones included
    int failed = 0;
    bool walking = true;   // still reading list or album pages
    bool pausing = false;  // the service asked the run to slow down; requests are waiting
};

struct RunSummary {
    int saved = 0;
    int failed = 0;
    int kept = 0;            // files found in place and left as they were, nothing fetched
    bool complete = false;   // every page and task succeeded and all state was written
    bool stopped = false;    // a stop was asked for before the run ended
    bool unreached = false;  // the first page got no answer at all: the service was never reached
    QString firstFailure;    // the first thing that went wrong, when not complete
};

// What a task's log line reports.
enum class LineKind {
    Saved,   // a page or picture written
    Kept,    // found in place, nothing fetched
    Failed,  // nothing saved for it; the line gives the reason
};

// Where a run reports. The CLI prints, the window hands lines to its own thread, tests record.
// log() and taskLine() may be called from any task thread and return once the line has been
// shown. log() carries the run's own notices and its summary (lines starting with ">").
class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void log(const QString& line) = 0;
    virtual void taskLine(LineKind, const QString& line) { log(line); }
    // Each request and retry, for a reader who asked for them; ignored by default.
    virtual void trace(const QString&) {}
    // Whether trace() shows anything: a run nobody traces makes no line for each request.
    virtual bool tracing() const { return false; }
    virtual void progress(const RunProgress&) {}
    virtual void finished(const RunSummary&) {}
};

}  // namespace korvelin
