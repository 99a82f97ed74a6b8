// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/Fleet.h"

#include <algorithm>

namespace korvelin {

// A blog under way.
struct Fleet::Active {
    size_t index;
    Settings settings;
    std::unique_ptr<RunSink> sink;  // before the run, which reports to it until it goes
    std::unique_ptr<Run> run;
    HostShare* host = nullptr;
    RunProgress progress;  // each count at the highest the blog reported
    bool walkEnded = false;
};

// What one blog's run reports, passed on with the counts of every blog.
class Fleet::BlogSink : public RunSink {
public:
    BlogSink(Fleet& fleet, Active& blog) : fleet_(fleet), blog_(blog) {}
    void log(const QString& line) override { fleet_.sink_.log(line); }
    void taskLine(LineKind kind, const QString& line) override {
        fleet_.sink_.taskLine(kind, line);
    }
    void trace(const QString& line) override { fleet_.sink_.trace(line); }
    bool tracing() const override { return fleet_.sink_.tracing(); }
    void progress(const RunProgress& p) override { fleet_.progressOf(blog_, p); }
    // The fleet's own end comes once, after the last blog.
    void finished(const RunSummary&) override {}

private:
    Fleet& fleet_;
    Active& blog_;
};

Fleet::Fleet(QList<FleetBlog> blogs, Settings settings, MakeRun makeRun, FleetSink& sink)
    : blogs_(std::move(blogs)),
      settings_(std::move(settings)),
      makeRun_(std::move(makeRun)),
      sink_(sink),
      downloads_(settings_.jobs, threads_),
      rows_(size_t(blogs_.size())) {}

Fleet::~Fleet() {
    joinEnded();
}

HostShare& Fleet::shareOf(const QString& host) {
    auto& share = shares_[host.toLower()];
    if (!share) {
        Settings settings = settings_;
        settings.blogHost = host;
        // Blogs overlap only when there are several: then list pages take request slots too.
        share = std::make_unique<HostShare>(settings, blogs_.size() > 1, stopping_.get_token());
    }
    return *share;
}

void Fleet::stop() {
    std::lock_guard lock(mutex_);
    // Each run first learns that the stop is its own, then the shared hosts end their waits and
    // transfers: a run never sees its work cut short by a stop it did not get.
    for (const auto& [index, blog] : active_)
        if (blog->run) blog->run->stop();
    stopping_.request_stop();
    for (const auto& [host, share] : shares_) share->cancelAll();
    allEnded_.notify_all();
}

void Fleet::run() {
    const size_t total = size_t(blogs_.size());
    if (total > 1) sink_.blogs(0, int(total));
    for (size_t i = 0; i < total && !stopping_.stop_requested(); ++i) {
        joinEnded();
        const FleetBlog& blog = blogs_[qsizetype(i)];
        HostShare* host;
        {
            std::lock_guard lock(mutex_);
            host = &shareOf(blog.host.isEmpty() ? settings_.blogHost : blog.host);
        }
        // Blogs that have fetched everything and wait for the disk hold a thread and their run
        // each: a disk slower than the network must not gather them without bound.
        {
            std::unique_lock lock(mutex_);
            allEnded_.wait(lock, [this] {
                return active_.size() < size_t(4 * std::max(1, settings_.jobs)) ||
                       stopping_.stop_requested();
            });
        }
        // A host given up gets no further request from this run: its blogs stay not started.
        std::optional<Pacer::Ticket> ticket;
        if (!host->pacer().refused()) ticket = host->pacer().admit(stopping_.get_token());
        if (!ticket) {
            std::lock_guard lock(mutex_);
            nextToStart_ = i + 1;
            continue;
        }
        start(i, *host, std::move(*ticket));
    }
    {
        std::unique_lock lock(mutex_);
        nextToStart_ = total;
        reportLocked();
        allEnded_.wait(lock, [this] { return active_.empty(); });
    }
    joinEnded();
}

void Fleet::start(size_t index, HostShare& host, Pacer::Ticket ticket) {
    auto blog = std::make_unique<Active>();
    blog->index = index;
    blog->host = &host;
    blog->settings = settings_;
    const FleetBlog& named = blogs_[qsizetype(index)];
    if (!named.host.isEmpty()) blog->settings.blogHost = named.host;
    blog->sink = std::make_unique<BlogSink>(*this, *blog);
    blog->run = makeRun_(named.user, blog->settings, *blog->sink,
                         RunShare{&host, &downloads_, &syncs_, &threads_, std::move(ticket)});
    std::lock_guard lock(mutex_);
    Active& started = *blog;
    active_.emplace(index, std::move(blog));
    nextToStart_ = index + 1;
    if (stopping_.stop_requested()) started.run->stop();
    blogJobs_.emplace(index, threads_.run([this, &started] { runBlog(started); }));
}

void Fleet::runBlog(Active& blog) {
    const Outcome prepared = blog.run->prepare();
    if (prepared)
        blog.run->execute();
    else
        blog.sink->log(prepared.error().reason());
    std::unique_ptr<Active> gone;  // freed outside the lock: its run and sink
    {
        std::lock_guard lock(mutex_);
        const RunSummary summary = prepared ? blog.run->summary() : RunSummary{};
        end(blog, prepared ? &summary : nullptr);
        gone = std::move(active_.extract(blog.index).mapped());
    }
}

void Fleet::end(Active& blog, const RunSummary* summary) {
    BlogRow& row = rows_[blog.index];
    row.verdict = !summary            ? BlogVerdict::Incomplete
                  : summary->stopped  ? BlogVerdict::Stopped
                  : summary->complete ? BlogVerdict::Complete
                                      : BlogVerdict::Incomplete;
    if (summary) {
        row.saved = summary->saved;
        row.failed = summary->failed;
        // No answer at all to the blog's first page, after its retries: the host is down for
        // this run, not the blog alone.
        if (summary->unreached) blog.host->pacer().giveUp();
    }
    endedTotals_.found += blog.progress.found;
    endedTotals_.done += blog.progress.done;
    endedTotals_.failed += blog.progress.failed;
    ++ended_;
    if (blogs_.size() > 1) sink_.blogs(ended_, int(blogs_.size()));
    if (auto it = blogJobs_.find(blog.index); it != blogJobs_.end()) {
        endedJobs_.push_back(std::move(it->second));
        blogJobs_.erase(it);
    }
    blog.walkEnded = true;
    blog.progress = {};
    reportLocked();
    allEnded_.notify_all();
}

void Fleet::progressOf(Active& blog, const RunProgress& p) {
    std::lock_guard lock(mutex_);
    // Reports come from many task threads and may arrive out of order.
    blog.progress.found = std::max(blog.progress.found, p.found);
    blog.progress.done = std::max(blog.progress.done, p.done);
    blog.progress.failed = std::max(blog.progress.failed, p.failed);
    blog.progress.pausing = p.pausing;
    if (!p.walking) blog.walkEnded = true;
    reportLocked();
}

void Fleet::reportLocked() {
    RunProgress all = endedTotals_;
    // The total is known once no blog is left to walk.
    all.walking = nextToStart_ < size_t(blogs_.size()) && !stopping_.stop_requested();
    all.pausing = false;
    for (const auto& [index, blog] : active_) {
        all.found += blog->progress.found;
        all.done += blog->progress.done;
        all.failed += blog->progress.failed;
        all.walking = all.walking || !blog->walkEnded;
        all.pausing = all.pausing || blog->progress.pausing;
    }
    sink_.progress(all);
}

void Fleet::joinEnded() {
    std::vector<Pending<void>> ended;
    {
        std::lock_guard lock(mutex_);
        ended.swap(endedJobs_);
    }
    ended.clear();  // each waits for its blog's job to end
}

bool Fleet::complete() const {
    return std::all_of(rows_.cbegin(), rows_.cend(),
                       [](const BlogRow& row) { return row.verdict == BlogVerdict::Complete; });
}

}  // namespace korvelin
