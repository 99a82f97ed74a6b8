#include "ConsoleSink.h"

#include <unistd.h>

#include <cstdio>

namespace korvelin {

ConsoleSink::ConsoleSink() : live_(isatty(STDERR_FILENO) == 1) {}

void ConsoleSink::clearProgress() {
    if (progressShown_) {
        std::fputs("\r\033[K", stderr);
        progressShown_ = false;
    }
}

void ConsoleSink::log(const QString& line) {
    std::lock_guard lock(mutex_);
    clearProgress();
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void ConsoleSink::progress(const RunProgress& p) {
    if (!live_) return;
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "\r\033[K%sfound %d, done %d, failed %d%s", p.walking ? "walking, " : "",
                 p.found, p.done, p.failed,
                 p.pausing ? " (waiting: the service asked to slow down)" : "");
    std::fflush(stderr);
    progressShown_ = true;
}

void ConsoleSink::finished(const RunSummary&) {
    std::lock_guard lock(mutex_);
    clearProgress();
}

}  // namespace korvelin
