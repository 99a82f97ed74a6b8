// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fleet.h"

#include <QCoreApplication>
#include <optional>
#include <utility>

#include "BlogsRun.h"
#include "FleetTable.h"
#include "RunSteps.h"
#include "run/Fleet.h"

namespace korvelin::cli {

namespace {

// Carries a request's blogs through one backup or album run and turns the way it ended into an
// exit status. The blogs move out of the request into a BlogsRun, which first checks them, then
// works while a signal can stop it. Once the work is over the console is told so, more than one
// blog gets a closing table, and a signal outranks the blogs' verdicts.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Fleet)
};

QString verdictWord(BlogVerdict verdict) {
    switch (verdict) {
        case BlogVerdict::Complete:
            return Text::tr("complete");
        case BlogVerdict::Incomplete:
            return Text::tr("incomplete");
        case BlogVerdict::Stopped:
            return Text::tr("stopped");
        case BlogVerdict::NotStarted:
            return Text::tr("not started");
    }
    return {};
}

// The closing table: user, saved, failed, verdict.
void printTable(const Fleet& fleet, std::FILE* err) {
    const QStringList table =
        fleetTable(fleet, {Text::tr("user"), Text::tr("saved"), Text::tr("failed"),
                           Text::tr("verdict"), verdictWord});
    const QByteArray bytes = (table.join(u'\n') + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
    std::fflush(err);
}

}  // namespace

int runFleet(Request request, const Settings& settings, ConsoleSink& console,
             StopSignals& stopSignals, std::FILE* err) {
    QList<FleetBlog> blogs;
    blogs.reserve(request.blogs.size());
    for (const BlogInput& blog : std::exchange(request.blogs, {}))
        blogs.append({blog.user, blog.host});
    // Counted now, since the next statement moves the list away.
    const bool several = blogs.size() > 1;
    BlogsRun run(
        request.command == Command::Backup ? BlogsRun::Kind::Backup : BlogsRun::Kind::Album,
        request.dir, std::move(blogs), settings, console, request.refresh);
    // Before any request: the user must sort out the folders first.
    if (Outcome expected = run.expect(); !expected) {
        console.log(expected.error().reason());
        return kUsage;
    }
    const std::optional<int> signalled = workUntilStopped(
        stopSignals, [&run] { run.stop(); }, [&run] { run.run(); });
    // The table is written straight to `err`, past the console, so the status line has to be over
    // first.
    console.finished({});
    if (several) printTable(run.fleet(), err);
    // A SIGINT gives 128 + 2 = 130 even when every blog had completed by then.
    return signalled ? *signalled : run.fleet().complete() ? kCompleted : kFailed;
}

}  // namespace korvelin::cli
