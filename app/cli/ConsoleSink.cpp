// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleSink.h"

#include <unistd.h>

#include <chrono>

#include "util/OneLine.h"

namespace korvelin::cli {

namespace {

// How long a line to a file or a pipe may wait to be passed on with the ones after it.
constexpr auto kHoldAtMost = std::chrono::milliseconds(250);

}  // namespace

void ConsoleSink::write(std::FILE* to, const QByteArray& bytes) {
    // A reader that went away (`| head`) ends the printing, never the run: SIGPIPE is ignored
    // and the stream is left alone from its first failed write on.
    bool& closed = to == out_ ? outClosed_ : errClosed_;
    if (closed) return;
    // Lines to the two streams stay in the order they were printed when both go to one file.
    if (to == err_) flushOut();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to) != size_t(bytes.size())) {
        closed = true;
        return;
    }
    // A flush (a write to the system) for every line costs more than the rest of a saved
    // article's line; a terminal still gets each line at once.
    if (to == out_ && outFlusher_.joinable()) {
        if (!outHeld_) outWaiting_.notify_one();
        outHeld_ = true;
        return;
    }
    if (std::fflush(to) != 0) closed = true;
}

void ConsoleSink::flushOut() {
    if (!outHeld_) return;
    outHeld_ = false;
    if (!outClosed_ && std::fflush(out_) != 0) outClosed_ = true;
}

ConsoleSink::ConsoleSink(std::FILE* out, std::FILE* err, std::optional<LineControls> status,
                         QString noun, Detail detail)
    : out_(out),
      err_(err),
      controls_(detail.quiet ? std::nullopt : std::move(status)),
      detail_(detail),
      status_(std::move(noun)) {
    clock_.start();
    if (::isatty(::fileno(out_))) return;
    outFlusher_ = std::jthread([this](std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            outWaiting_.wait(lock, stop, [this] { return outHeld_; });
            outWaiting_.wait_for(lock, stop, kHoldAtMost, [] { return false; });
            flushOut();
        }
    });
}

ConsoleSink::~ConsoleSink() {
    if (outFlusher_.joinable()) {
        outFlusher_.request_stop();
        outFlusher_.join();
    }
    std::lock_guard lock(mutex_);
    flushOut();
}

void ConsoleSink::clearStatus() {
    if (!statusShown_) return;
    write(err_, controls_->clearLine);
    statusShown_ = false;
}

void ConsoleSink::drawStatus() {
    if (!controls_ || runEnded_) return;
    // One column short of the width: writing the last column makes some terminals wrap.
    const int width = std::max(controls_->width() - 1, 1);
    const QString text = status_.text(clock_.elapsed() / 1000.0).left(width);
    write(err_, controls_->clearLine + text.toUtf8());
    statusShown_ = true;
}

void ConsoleSink::print(std::FILE* to, const QString& line) {
    // Every line one line, also one that was never a run's (a folder named in a refusal).
    const QByteArray bytes = escapedControls(line).toUtf8() + '\n';
    std::lock_guard lock(mutex_);
    clearStatus();
    write(to, bytes);
    drawStatus();
}

void ConsoleSink::log(const QString& line) {
    print(err_, line);
}

void ConsoleSink::taskLine(LineKind kind, const QString& line) {
    if (kind == LineKind::Failed)
        print(err_, line);
    else if (!detail_.quiet)
        print(out_, line);
}

void ConsoleSink::trace(const QString& line) {
    if (detail_.verbose) print(err_, line);
}

void ConsoleSink::progress(const RunProgress& p) {
    std::lock_guard lock(mutex_);
    status_.update(p);
    drawStatus();
}

void ConsoleSink::blogs(int ended, int total) {
    std::lock_guard lock(mutex_);
    status_.setBlogs(ended, total);
    drawStatus();
}

void ConsoleSink::finished(const RunSummary&) {
    std::lock_guard lock(mutex_);
    clearStatus();
    flushOut();
    runEnded_ = true;
}

}  // namespace korvelin::cli
