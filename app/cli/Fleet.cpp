// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fleet.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "RunSteps.h"
#include "album/AlbumRun.h"
#include "archive/BlogsFolder.h"
#include "backup/BackupRun.h"
#include "run/Fleet.h"
#include "words/RecordLines.h"

namespace korvelin::cli {

namespace {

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
    const QString user = Text::tr("user");
    qsizetype width = user.size();
    for (const FleetBlog& blog : fleet.blogs()) width = std::max(width, blog.user.size());
    width = std::min<qsizetype>(width, 40);
    const auto row = [width](const QString& name, const QString& saved, const QString& failed,
                             const QString& verdict) {
        return QStringLiteral("%1  %2  %3  %4\n")
            .arg(name.leftJustified(width), saved.rightJustified(6), failed.rightJustified(6),
                 verdict);
    };
    QString table = row(user, Text::tr("saved"), Text::tr("failed"), Text::tr("verdict"));
    for (qsizetype i = 0; i < fleet.blogs().size(); ++i) {
        const BlogRow& blog = fleet.rows()[size_t(i)];
        const bool ran = blog.verdict != BlogVerdict::NotStarted;
        table += row(fleet.blogs()[i].user, ran ? QString::number(blog.saved) : QStringLiteral("-"),
                     ran ? QString::number(blog.failed) : QStringLiteral("-"),
                     verdictWord(blog.verdict));
    }
    const QByteArray bytes = table.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
    std::fflush(err);
}

}  // namespace

int runFleet(Request request, const Settings& settings, ConsoleSink& console,
             StopSignals& stopSignals, std::FILE* err) {
    BlogsFolder folder(request.dir);
    QList<FleetBlog> blogs;
    blogs.reserve(request.blogs.size());
    for (const BlogInput& blog : std::exchange(request.blogs, {}))
        blogs.append({blog.user, blog.host});
    {
        QStringList users;
        users.reserve(blogs.size());
        for (const FleetBlog& blog : blogs) users.append(blog.user);
        // Before any request: the user must sort out the folders first.
        if (Outcome expected = folder.expect(users); !expected) {
            console.log(expected.error().reason());
            return kUsage;
        }
    }
    const MakeRun makeRun = [&](const QString& user, const Settings& blogSettings, RunSink& sink,
                                RunShare share) -> std::unique_ptr<Run> {
        if (request.command == Command::Backup) {
            auto run = std::make_unique<BackupRun>(request.dir, user, blogSettings, sink);
            run->useBlogsFolder(&folder);
            run->share(std::move(share));
            return run;
        }
        auto run =
            std::make_unique<AlbumRun>(request.dir, user, blogSettings, sink, request.refresh);
        run->useBlogsFolder(&folder);
        run->share(std::move(share));
        return run;
    };
    const bool several = blogs.size() > 1;
    Fleet fleet(std::move(blogs), settings, makeRun, console);
    const std::optional<int> signalled = workUntilStopped(
        stopSignals, [&fleet] { fleet.stop(); }, [&fleet] { fleet.run(); });
    // The points the blogs stored in the journal go into config.ini; they are stored already.
    if (Outcome closed = folder.resumePoints().close(); !closed)
        console.log(words::resumePointsNotFolded(closed.error().reason()));
    console.finished({});
    if (several) printTable(fleet, err);
    return signalled ? *signalled : fleet.complete() ? kCompleted : kFailed;
}

}  // namespace korvelin::cli
