// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-memory-probe: peak memory of the page access layer against huge and endless bodies.
// A sample service runs in a child process of its own; every step runs in a fresh child, so the
// peak resident size the kernel reports for it (ru_maxrss) is that step's alone.
//   korvelin-memory-probe [--limit-mib N]   exit status 1 when a bounded step peaks over N MiB
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SampleService.h"
#include "http/HttpClient.h"
#include "service/PageAccess.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleService;

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;

enum class Via { Page, File, Memory };

struct Step {
    const char* name;
    std::string path;
    Fault fault;
    Via via;
    bool bounded;  // held to the memory limit
};

std::vector<Step> steps() {
    return {
        {"200 MiB picture streamed to its file", "/probe/pic/item/200m.jpg",
         Fault::huge(200 * MiB, true), Via::File, true},
        {"1 GiB picture, length declared", "/probe/pic/item/1g.jpg", Fault::huge(GiB, true),
         Via::File, true},
        {"1 GiB picture, chunked", "/probe/pic/item/1g-chunked.jpg", Fault::huge(GiB, false),
         Via::File, true},
        {"1 GiB picture, gzip bomb", "/probe/pic/item/bomb.jpg", Fault::huge(GiB, false, "gzip"),
         Via::File, true},
        {"1 GiB page, length declared", "/probe/blog/item/1g.html", Fault::huge(GiB, true),
         Via::Page, true},
        {"1 GiB page, chunked", "/probe/blog/item/1g-chunked.html", Fault::huge(GiB, false),
         Via::Page, true},
        {"1 GiB page, gzip bomb", "/probe/blog/item/bomb.html", Fault::huge(GiB, false, "gzip"),
         Via::Page, true},
        // For comparison: the same picture held in memory whole.
        {"200 MiB picture in memory", "/probe/pic/item/200m-memory.jpg",
         Fault::huge(200 * MiB, true), Via::Memory, false},
    };
}

// Runs the sample service until killed; writes its port to `out` once listening.
[[noreturn]] void serve(int out) {
    SampleService service;
    for (const Step& step : steps()) {
        service.setFault(step.path, step.fault);
        // A path the service holds a file at is answered as a picture (image/jpeg).
        if (step.via != Via::Page) service.setFile(step.path, "picture");
    }
    const int port = service.start() ? service.port() : -1;
    if (write(out, &port, sizeof port) != sizeof port) _exit(1);
    for (;;) pause();
}

// One step in this (child) process: prints its outcome, exits 0 when it went as expected.
[[noreturn]] void runStep(const Step& step, const QString& base) {
    Settings settings;  // default caps: 16 MiB a page, 256 MiB a picture
    settings.retries = 0;
    HttpClient http(PageAccess::httpLimits(settings));
    PageAccess pages(http, settings);
    const QString url = base + QString::fromStdString(step.path);
    QString outcome;
    bool asExpected = false;
    const qint64 size = step.fault.size;
    const bool fits =
        size <= (step.via == Via::Page ? settings.maxPageBytes : settings.maxPictureBytes);
    if (step.via == Via::File) {
        QTemporaryDir dir;
        QTemporaryFile file(dir.filePath(QStringLiteral("picture")));
        if (!dir.isValid() || !file.open()) _exit(2);
        auto got = pages.downloadTo(url, file.handle());
        outcome = got ? QStringLiteral("saved %1 bytes").arg(got.value()) : got.error().reason();
        asExpected =
            fits ? got && got.value() == size : !got && got.error().code() == Failure::TooLarge;
    } else if (step.via == Via::Page) {
        auto got = pages.pageText(url);
        outcome = got ? QStringLiteral("%1 characters").arg(got->size()) : got.error().reason();
        asExpected = !got && got.error().code() == Failure::TooLarge;
    } else {
        auto got = pages.pageBytes(url);
        outcome = got ? QStringLiteral("held %1 bytes").arg(got->size()) : got.error().reason();
        asExpected = got && got->size() == size;
    }
    std::printf("%s", qPrintable(outcome));
    std::fflush(stdout);
    _exit(asExpected ? 0 : 3);
}

}  // namespace

int main(int argc, char** argv) {
    double limitMiB = 64;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--limit-mib") == 0) limitMiB = std::atof(argv[i + 1]);

    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t server = fork();
    if (server == 0) serve(fds[1]);
    int port = -1;
    if (read(fds[0], &port, sizeof port) != sizeof port || port <= 0) {
        std::fprintf(stderr, "the sample service did not start\n");
        return 2;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    bool allWithin = true;
    std::printf("%-40s %9s %10s  %s\n", "step", "wall (s)", "peak RSS", "outcome");
    std::fflush(stdout);  // a child must not inherit unwritten output
    for (const Step& step : steps()) {
        int out[2];
        if (pipe(out) != 0) return 2;
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            runStep(step, base);
        }
        close(out[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        close(out[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double peakMiB = usage.ru_maxrss / 1024.0;  // ru_maxrss is in KiB
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const bool within = !step.bounded || peakMiB < limitMiB;
        allWithin = allWithin && ok && within;
        std::printf("%-40s %9.2f %6.1f MiB  %s%s%s\n", step.name, wall, peakMiB, text.c_str(),
                    ok ? "" : "  [UNEXPECTED OUTCOME]", within ? "" : "  [OVER THE LIMIT]");
        std::fflush(stdout);
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    std::printf("bounded steps under %.0f MiB: %s\n", limitMiB, allWithin ? "yes" : "NO");
    return allWithin ? 0 : 1;
}
