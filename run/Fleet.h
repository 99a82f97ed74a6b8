// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "config/Settings.h"
#include "run/DownloadSlots.h"
#include "run/Run.h"
#include "run/RunDriver.h"
#include "run/RunSink.h"
#include "service/HostShare.h"
#include "util/Executor.h"
#include "util/GroupSync.h"

namespace korvelin {

// One blog of a run of many.
struct FleetBlog {
    QString user;
    QString host;  // the blog host its address named; empty: the settings' BlogHost
};

enum class BlogVerdict { Complete, Incomplete, Stopped, NotStarted };

// What a run of many blogs keeps of a blog that has ended: its row of the closing table.
struct BlogRow {
    int saved = 0;
    int failed = 0;
    BlogVerdict verdict = BlogVerdict::NotStarted;
};

// Where a run of many blogs reports: every blog's lines, the counts of all blogs together (found,
// done and failed; walking while a blog may still find more), and how many blogs have ended.
class FleetSink : public RunSink {
public:
    virtual void blogs(int ended, int total) { (void)ended, (void)total; }
};

// Makes the run of one blog (a backup or an album), working with `share`.
using MakeRun = std::function<std::unique_ptr<Run>(const QString& user, const Settings& settings,
                                                   RunSink& sink, RunShare share)>;

// Runs many blogs as one polite client of their hosts. Each blog keeps its own folder, lock,
// record, resume point and archive, committed on its own; one that fails stops none of the
// others. The blogs on one host share one client and one pacer: the pacer bounds the requests in
// flight (Jobs) across all of them, and a blog starts, in list order, whenever one more would
// find a free request slot, so that as many blogs run at once as keep the requests in flight up
// (see Pacer::admit(): until the host has answered, and while its requests keep failing, one
// blog at a time tries), and while fewer than four times Jobs blogs are under way, those waiting
// for the disk included. A host that gave a first request no answer at all, after its retries,
// or that refused for the refusal time, is given up for the run: its blogs not yet started stay
// so. The blogs' tasks share one set of download
// slots, and blogs finishing together share their syncs. A blog that has ended leaves only its
// row. A stop cancels every blog under way (each commits what it saved) and starts no other.
class Fleet {
public:
    Fleet(QList<FleetBlog> blogs, Settings settings, MakeRun makeRun, FleetSink& sink);
    ~Fleet();
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;

    // Runs every blog to its end, or until stop(); blocks.
    void run();
    // From any thread, before or during run().
    void stop();

    const QList<FleetBlog>& blogs() const { return blogs_; }
    // Each blog's row, in list order; after run().
    const std::vector<BlogRow>& rows() const { return rows_; }
    // Whether every blog completed.
    bool complete() const;

private:
    struct Active;
    class BlogSink;

    HostShare& shareOf(const QString& host);
    // Starts blog `index` on a thread of the run, holding `ticket` until its first request.
    void start(size_t index, HostShare& host, Pacer::Ticket ticket);
    void runBlog(Active& blog);
    // Under the lock.
    void end(Active& blog, const RunSummary* summary);
    void progressOf(Active& blog, const RunProgress& progress);
    void reportLocked();
    void joinEnded();

    const QList<FleetBlog> blogs_;
    const Settings settings_;
    const MakeRun makeRun_;
    FleetSink& sink_;
    std::stop_source stopping_;
    std::map<QString, std::unique_ptr<HostShare>> shares_;  // by blog host, lower case
    Executor threads_;                                      // before what runs on them
    DownloadSlots downloads_;
    GroupSync syncs_;

    std::mutex mutex_;
    std::condition_variable allEnded_;
    std::vector<BlogRow> rows_;
    std::map<size_t, std::unique_ptr<Active>> active_;  // blogs under way, by index
    std::map<size_t, Pending<void>> blogJobs_;          // their jobs
    std::vector<Pending<void>> endedJobs_;              // jobs of blogs ended, to be waited for
    RunProgress endedTotals_;                           // the counts of blogs that have ended
    size_t nextToStart_ = 0;  // blogs before it have started or never will
    int ended_ = 0;
};

}  // namespace korvelin
