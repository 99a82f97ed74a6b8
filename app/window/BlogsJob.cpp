// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlogsJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>
#include <utility>

#include "FleetTable.h"
#include "words/FleetLines.h"
#include "words/RunLines.h"

namespace korvelin {

namespace {

// Turns the text of the user-name field into one run of many blogs. fieldEntries() sorts the
// inputs into blogs and list files without opening the files; execute() then has settle() read
// them and merge everything into one list, which run() hands to a BlogsRun. A failure on the way
// is logged and ends the job early, but execute() still reports finished(). stop() may come from
// another thread, so stopped_ and run_ are touched only under mutex_.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Window)
};

QString twoHostsRemedy() {
    return Text::tr("back them up one at a time, with a different backup folder for each");
}

// A failure for the log: a refused name is the run's own notice already.
QString logLine(const Failure& failure) {
    return failure.code() == Failure::NotAllowed ? failure.reason() : u'>' + failure.reason();
}

QString verdictWord(BlogVerdict verdict) {
    // Without a default case, compilers can warn when a verdict is added and has no word here.
    switch (verdict) {
        case BlogVerdict::Complete:
            return words::verdictComplete();
        case BlogVerdict::Incomplete:
            return words::verdictIncomplete();
        case BlogVerdict::Stopped:
            return words::verdictStopped();
        case BlogVerdict::NotStarted:
            return words::verdictNotStarted();
    }
    return {};
}

// The list file an input names, or nothing when it names none. A user name holds no "/", so
// a path never shadows one; an address is http(s).
std::optional<QString> listFileOf(const QString& input) {
    if (input.startsWith(u'/')) return input;
    // mid(1) keeps the slash: with the home folder /home/u, "~/a.txt" becomes "/home/u/a.txt".
    if (input.startsWith(u"~/")) return QDir::homePath() + input.mid(1);
    if (input.startsWith(u"file:", Qt::CaseInsensitive)) {
        const QUrl url(input, QUrl::StrictMode);
        // A file on another machine (file://host/…) is not one this program can read.
        if (url.isLocalFile() && url.host().isEmpty()) return url.toLocalFile();
        // Present but empty, unlike the nullopt below: the input is a file address that cannot be
        // used, and fieldEntries() refuses it instead of trying it as a blog.
        return QString();
    }
    return std::nullopt;
}

}  // namespace

// The first input that fails discards the whole field, so a caller never gets part of the entries.
Expected<QList<FieldEntry>> fieldEntries(QStringView field) {
    QList<FieldEntry> entries;
    for (const QString& input : splitInputs(field)) {
        if (const auto file = listFileOf(input)) {
            if (file->isEmpty())
                return Failure(Failure::Invalid,
                               u'>' + Text::tr("\"%1\" is no file of this computer").arg(input));
            entries.append({{}, QDir::cleanPath(*file)});
            continue;
        }
        auto blog = blogInput(input, {});
        if (!blog) return Failure(blog.error().code(), logLine(blog.error()));
        entries.append({*blog, {}});
    }
    return entries;
}

BlogsJob::BlogsJob(BlogsRun::Kind kind, QString dir, Settings settings, QList<FieldEntry> entries,
                   WindowSink& sink)
    : kind_(kind),
      dir_(std::move(dir)),
      settings_(std::move(settings)),
      entries_(std::move(entries)),
      sink_(sink) {}

// Either run_ is set and is stopped now, or stopped_ is kept for run() to find when it sets run_.
// Holding the lock during the call also keeps the BlogsRun alive, since run() needs the lock to
// clear run_ before the object goes.
void BlogsJob::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (run_) run_->stop();
}

std::optional<QList<BlogInput>> BlogsJob::settle() {
    QList<BlogInput> given;
    for (const FieldEntry& entry : entries_) {
        if (entry.listFile.isEmpty()) {
            given.append(entry.blog);
            continue;
        }
        const QString& path = entry.listFile;
        // A FIFO or a device would hold the run, and the window's close, for as long as it likes.
        if (const QFileInfo info(path); info.exists() && !info.isFile()) {
            sink_.log(u'>' + Text::tr("%1 is not a file").arg(path));
            return std::nullopt;
        }
        // A path that does not exist passes the check above and reaches this call.
        auto listed = blogsOfFile(path, {});
        if (!listed) {
            sink_.log(logLine(listed.error()));
            return std::nullopt;
        }
        // A file without names ends the job even when other entries name blogs.
        if (listed->isEmpty()) {
            sink_.log(u'>' + Text::tr("no user name in %1").arg(path));
            return std::nullopt;
        }
        given.append(*listed);
    }
    QStringList dropped;
    // Works on all entries together, so a blog typed in the field and also named in a list file is
    // caught as a duplicate.
    auto once = eachOnce(given, settings_.blogHost, dropped, twoHostsRemedy());
    if (!once) {
        sink_.log(logLine(once.error()));
        return std::nullopt;
    }
    for (const QString& notice : dropped) sink_.log(u'>' + notice);
    return std::move(once).value();
}

void BlogsJob::run(const QList<BlogInput>& given) {
    // With an error_code the call reports failure without throwing, and a folder that is there
    // already is no error.
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(dir_).toStdString(), error);
    if (error) {
        sink_.log(u'>' + Text::tr("cannot create the backup folder %1: %2")
                             .arg(dir_, QString::fromLocal8Bit(error.message())));
        return;
    }
    QList<FleetBlog> blogs;
    blogs.reserve(given.size());
    for (const BlogInput& blog : given) blogs.append({blog.user, blog.host});
    BlogsRun run(kind_, dir_, std::move(blogs), settings_, sink_);
    if (Outcome expected = run.expect(); !expected) {
        sink_.log(expected.error().reason());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // From here stop() reaches the run directly; a stop that came earlier, while list files
        // were read or folders looked up, is passed on by the next line.
        run_ = &run;
        if (stopped_) run.stop();
    }
    // Runs without the lock, or stop() would wait until the run had ended.
    run.run();
    {
        std::lock_guard lock(mutex_);
        // Cleared before `run` goes out of scope, so a late stop() finds null and not a dangling
        // pointer.
        run_ = nullptr;
    }
    if (run.fleet().blogs().size() > 1)
        sink_.table(fleetTableCells(
            run.fleet(), {words::blogsTableUser(), words::blogsTableSaved(),
                          words::blogsTableFailed(), words::blogsTableVerdict(), verdictWord}));
}

void BlogsJob::execute() {
    if (const auto blogs = settle()) run(*blogs);
    sink_.finished({});
}

}  // namespace korvelin
