// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "RunStatus.h"
#include "Terminal.h"
#include "run/Fleet.h"

namespace korvelin::cli {

// Prints a run's lines as UTF-8, in the order they happen: what was saved or kept to `out`
// (none with quiet), failures, notices, the summary and (verbose) each request to `err`. With
// line controls, a status line stays at the bottom of `err`: cleared before each line is
// printed and drawn again after it, until the run finishes. Lines to an `out` that is no
// terminal (a file, a pipe) are passed on in blocks: at the latest a quarter of a second after
// they are printed, before anything is written to `err`, and when the run finishes.
class ConsoleSink : public FleetSink {
public:
    struct Detail {
        bool quiet = false;
        bool verbose = false;
    };
    ConsoleSink(std::FILE* out, std::FILE* err, std::optional<LineControls> status, QString noun,
                Detail detail);
    ~ConsoleSink() override;
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    void log(const QString& line) override;
    void taskLine(LineKind kind, const QString& line) override;
    void trace(const QString& line) override;
    bool tracing() const override { return detail_.verbose; }
    void progress(const RunProgress& p) override;
    void finished(const RunSummary&) override;
    // A run of several blogs: how many have ended, for the status line.
    void blogs(int ended, int total) override;

private:
    void clearStatus();
    void drawStatus();
    void print(std::FILE* to, const QString& line);
    void write(std::FILE* to, const QByteArray& bytes);
    // Passes on what `out` holds; the lock held.
    void flushOut();

    std::mutex mutex_;
    std::FILE* out_;
    std::FILE* err_;
    std::optional<LineControls> controls_;
    Detail detail_;
    RunStatus status_;
    QElapsedTimer clock_;
    bool statusShown_ = false;
    bool runEnded_ = false;
    bool outClosed_ = false;  // a write failed: the reader is gone
    bool errClosed_ = false;
    bool outHeld_ = false;  // lines to `out` wait in its buffer
    std::condition_variable_any outWaiting_;
    std::jthread outFlusher_;  // passes held lines on; only when `out` is no terminal
};

}  // namespace korvelin::cli
