// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fleet.h"

#include <QCoreApplication>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "RunSteps.h"
#include "album/AlbumRun.h"
#include "backup/BackupRun.h"
#include "service/HostShare.h"

namespace korvelin::cli {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Fleet)
};

// Blogs fetching at once: those finishing their downloads and the next one walking its list.
// A blog that has fetched everything and is committing (writing its pages and syncing) no
// longer counts: its syncs would leave the slots idle.
constexpr int kBlogsAtOnce = 3;

enum class Verdict { Complete, Incomplete, Stopped, NotStarted };

struct Blog {
    QString user;
    Settings settings;
    std::unique_ptr<RunSink> sink;  // before the run, which reports to it until it goes
    std::unique_ptr<Run> run;
    std::thread thread;
    RunProgress progress;  // each count at the highest the blog reported
    bool started = false;
    bool walkEnded = false;
    bool fetched = false;  // every task has finished: what is left is the commit
    bool ended = false;
    Verdict verdict = Verdict::NotStarted;
    RunSummary summary;
};

class Fleet {
public:
    Fleet(const Request& request, const QList<FleetBlog>& blogs, ConsoleSink& console)
        : request_(request), console_(console) {
        for (const FleetBlog& b : blogs) {
            auto blog = std::make_unique<Blog>();
            blog->user = b.user;
            blog->settings = b.settings;
            blogs_.push_back(std::move(blog));
        }
    }

    // Called once, from the signal thread.
    void stop() {
        std::lock_guard lock(mutex_);
        // Each run first learns that the stop is its own, then the shared hosts end their
        // waits and transfers: a run never sees its work cut short by a stop it did not get.
        for (const auto& blog : blogs_)
            if (blog->started) blog->run->cancel();
        stopping_.request_stop();
        for (const auto& [host, share] : shares_) share->cancelAll();
        changed_.notify_all();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (std::size_t i = 0; i < blogs_.size(); ++i) {
            changed_.wait(lock, [&] { return stopping_.stop_requested() || mayStart(i); });
            if (stopping_.stop_requested()) break;
            Blog& blog = *blogs_[i];
            HostShare& host = shareOf(blog.settings);
            // A service that refused the blogs before gets no more requests from this run.
            if (host.pacer().refused()) {
                blog.walkEnded = true;
                continue;
            }
            blog.sink = std::make_unique<BlogSink>(*this, blog);
            blog.run = makeRun(blog, host);
            blog.started = true;
            ++fetching_;
            lock.unlock();
            const bool prepared = prepareRun(*blog.run, *blog.sink);
            lock.lock();
            if (!prepared) {
                end(blog, Verdict::Incomplete);
                continue;
            }
            if (stopping_.stop_requested()) blog.run->cancel();
            blog.thread = std::thread([this, &blog] {
                blog.run->execute();
                std::lock_guard ended(mutex_);
                blog.summary = blog.run->summary();
                end(blog, blog.summary.cancelled  ? Verdict::Stopped
                          : blog.summary.complete ? Verdict::Complete
                                                  : Verdict::Incomplete);
            });
        }
        lock.unlock();
        for (const auto& blog : blogs_)
            if (blog->thread.joinable()) blog->thread.join();
    }

    // 0 when every blog completed; 1 when any did not.
    int status() const {
        return std::all_of(blogs_.cbegin(), blogs_.cend(),
                           [](const auto& blog) { return blog->verdict == Verdict::Complete; })
                   ? kCompleted
                   : kFailed;
    }

    void printTable(std::FILE* err) const {
        const QString user = Text::tr("user");
        qsizetype width = user.size();
        for (const auto& blog : blogs_) width = std::max(width, blog->user.size());
        width = std::min<qsizetype>(width, 40);
        const auto row = [width](const QString& name, const QString& saved, const QString& failed,
                                 const QString& verdict) {
            return QStringLiteral("%1  %2  %3  %4\n")
                .arg(name.leftJustified(width), saved.rightJustified(6),
                     failed.rightJustified(6), verdict);
        };
        QString table = row(user, Text::tr("saved"), Text::tr("failed"), Text::tr("verdict"));
        for (const auto& blog : blogs_) {
            const bool ran = blog->verdict != Verdict::NotStarted;
            table += row(blog->user, ran ? QString::number(blog->summary.saved) : QStringLiteral("-"),
                         ran ? QString::number(blog->summary.failed) : QStringLiteral("-"),
                         verdictWord(blog->verdict));
        }
        const QByteArray bytes = table.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
        std::fflush(err);
    }

private:
    // What one blog's run reports, passed on to the console with the counts of every blog.
    class BlogSink : public RunSink {
    public:
        BlogSink(Fleet& fleet, Blog& blog) : fleet_(fleet), blog_(blog) {}
        void log(const QString& line) override { fleet_.console_.log(line); }
        void taskLine(LineKind kind, const QString& line) override {
            fleet_.console_.taskLine(kind, line);
        }
        void trace(const QString& line) override { fleet_.console_.trace(line); }
        bool tracing() const override { return fleet_.console_.tracing(); }
        void progress(const RunProgress& p) override { fleet_.progressOf(blog_, p); }
        // The console's own end comes once, after the last blog.
        void finished(const RunSummary&) override {}

    private:
        Fleet& fleet_;
        Blog& blog_;
    };

    static QString verdictWord(Verdict verdict) {
        switch (verdict) {
            case Verdict::Complete:
                return Text::tr("complete");
            case Verdict::Incomplete:
                return Text::tr("incomplete");
            case Verdict::Stopped:
                return Text::tr("stopped");
            case Verdict::NotStarted:
                return Text::tr("not started");
        }
        return {};
    }

    // Whether blog i may start: fewer than kBlogsAtOnce fetching, and the blog started last
    // has walked its list.
    bool mayStart(std::size_t i) const {
        if (fetching_ >= kBlogsAtOnce) return false;
        for (std::size_t k = i; k-- > 0;)
            if (blogs_[k]->started) return blogs_[k]->walkEnded || blogs_[k]->ended;
        return true;
    }

    HostShare& shareOf(const Settings& settings) {
        auto& share = shares_[settings.blogHost.toLower()];
        // Blogs overlap only when there are several.
        if (!share)
            share = std::make_unique<HostShare>(settings, blogs_.size() > 1,
                                                stopping_.get_token());
        return *share;
    }

    std::unique_ptr<Run> makeRun(Blog& blog, HostShare& host) {
        if (request_.command == Command::Backup) {
            auto run = std::make_unique<BackupRun>(request_.dir, blog.user, blog.settings,
                                                   *blog.sink);
            run->shareHost(&host);
            return run;
        }
        auto run = std::make_unique<AlbumRun>(request_.dir, blog.user, blog.settings, *blog.sink,
                                              request_.refresh);
        run->shareHost(&host);
        return run;
    }

    // Under the lock.
    void end(Blog& blog, Verdict verdict) {
        blog.verdict = verdict;
        blog.ended = true;
        blog.walkEnded = true;
        if (!blog.fetched) --fetching_;
        ++ended_;
        if (blogs_.size() > 1) console_.blogs(ended_, int(blogs_.size()));
        changed_.notify_all();
    }

    void progressOf(Blog& blog, const RunProgress& p) {
        std::lock_guard lock(mutex_);
        // Reports come from many task threads and may arrive out of order.
        blog.progress.found = std::max(blog.progress.found, p.found);
        blog.progress.done = std::max(blog.progress.done, p.done);
        blog.progress.failed = std::max(blog.progress.failed, p.failed);
        if (!p.walking && !blog.walkEnded) {
            blog.walkEnded = true;
            changed_.notify_all();
        }
        if (!p.walking && p.done >= p.found && !blog.fetched && !blog.ended) {
            blog.fetched = true;
            --fetching_;
            changed_.notify_all();
        }
        RunProgress all;
        all.walking = false;
        all.pausing = p.pausing;
        for (const auto& b : blogs_) {
            all.found += b->progress.found;
            all.done += b->progress.done;
            all.failed += b->progress.failed;
            // The total is known once no blog is left to walk.
            if (!b->walkEnded && !(stopping_.stop_requested() && !b->started)) all.walking = true;
        }
        console_.progress(all);
    }

    const Request& request_;
    ConsoleSink& console_;
    std::vector<std::unique_ptr<Blog>> blogs_;
    std::map<QString, std::unique_ptr<HostShare>> shares_;
    std::stop_source stopping_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int fetching_ = 0;  // blogs started and not yet fetched everything
    int ended_ = 0;
};

}  // namespace

int runFleet(const Request& request, const QList<FleetBlog>& blogs, ConsoleSink& console,
             StopSignals& stopSignals, std::FILE* err) {
    Fleet fleet(request, blogs, console);
    if (blogs.size() > 1) console.blogs(0, int(blogs.size()));
    const std::optional<int> signalled =
        workUntilStopped(stopSignals, [&fleet] { fleet.stop(); }, [&fleet] { fleet.run(); });
    console.finished({});
    if (blogs.size() > 1) fleet.printTable(err);
    return signalled ? *signalled : fleet.status();
}

}  // namespace korvelin::cli
