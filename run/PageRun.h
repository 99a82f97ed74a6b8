// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "service/HostShare.h"
#include "http/HttpClient.h"
#include "service/PageAccess.h"
#include "warc/WaczPackage.h"
#include "warc/WarcWriter.h"
#include "run/LaunchList.h"
#include "run/ListWalk.h"
#include "run/OneLineSink.h"
#include "run/Run.h"
#include "run/RunContext.h"
#include "run/RunOutcome.h"
#include "run/TaskTracker.h"
#include "util/Durable.h"
#include "util/FileLock.h"
#include "util/Folder.h"

namespace korvelin {

// The one driver both runs share: walk numbered pages of links, hand each link to a task on a
// bounded pool, wait for every task, then let the run finish and report one verdict. A run kind
// supplies its pages, what a page's links launch, its task and its finishing steps.
// The user name, folders and settings are fixed at construction: no other command can redirect
// a run under way.
template <typename Result>
class PageRun : public Run {
public:
    void cancel() override { stop_.request_stop(); }
    // Requests go through `share` (which must outlive execute()) instead of a client and pacer
    // of the run's own: runs of one invocation on the same host then ask no more of it together
    // than one would. Set before execute().
    void shareHost(HostShare* share) { share_ = share; }
    const RunSummary& summary() const override { return summary_; }

    void execute() final {
        // Buffers of a megabyte and more (list pages, their text, their links) come from their
        // own mappings and go back to the system when freed. By default the threshold rises
        // with the largest buffer freed, after which such buffers stay in the threads' heaps:
        // an endless list of fat pages then held twice the memory it used.
        ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
        tracker_.reset();
        unreached_.reset();
        archived_.reset();
        packaged_ = false;
        RunOutcome outcome = prepared_;
        begin(outcome);
        std::unique_ptr<warc::WarcWriter> warc = openWarc(outcome);
        // A host shared with other runs lends its client and pacer; alone, the run makes its
        // own. Either way the archive sees this run's exchanges only.
        std::optional<HttpClient> ownHttp;
        std::optional<PageAccess> access;
        if (share_) {
            access.emplace(*share_, settings_, stop_.get_token());
        } else {
            ownHttp.emplace(PageAccess::httpLimits(settings_));
            access.emplace(*ownHttp, settings_, stop_.get_token());
        }
        PageAccess& pages = *access;
        pages.setRecorder(warc.get());
        pages.setTrace([this](const QString& line) { sink_.trace(line); });
        pages.setNotice([this](const QString& line) { sink_.log(line); });
        RunContext<Result> ctx(pages, tracker_, sink_, stop_.get_token());
        QString holeNotice;  // logged at the end, where it explains the verdict
        {
            // Workers take links in launch order from one compact list, so a walk far ahead of
            // the downloads holds a few bytes per waiting link, not a queued task.
            LaunchList launches;
            // A fixed set of download slots, each taking links until the list is closed and
            // drained; joined before the context goes.
            std::vector<std::jthread> downloadSlots;
            for (int w = 0; w < std::max(1, settings_.jobs); ++w)
                downloadSlots.emplace_back([this, &ctx, &launches] {
                    while (auto next = launches.take()) {
                        const auto& [launchIndex, link] = *next;
                        // Once stopped or refused, what waits is counted but not fetched.
                        ctx.finishTask(ctx.stopped() || ctx.pages.refused()
                                           ? TaskOutcome<Result>::stopped()
                                           : runTask(ctx, link, launchIndex));
                    }
                });
            ctx.walking = true;
            const ListPages list = listPages();
            // Links handed over at once rather than by the walk, each counted once.
            const auto launchAll = [this, &launches](const QStringList& links) {
                for (const QString& link : links)
                    if (launches.add(link)) tracker_.launch();
            };
            if (const std::optional<QStringList> fixed = fixedLinks()) {
                launchAll(*fixed);
                launches.close();
                ctx.walking = false;
                tracker_.reserveResults();
                ctx.reportProgress();
                tracker_.waitAll();
            } else {
                WalkHooks hooks{list.address,
                                [&pages, &list](const QString& address, std::stop_token abandon) {
                                    return (pages.*list.links)(address, std::move(abandon));
                                },
                                [this](const ListedPage& page) { return onPage(page); },
                                [this, &ctx](qsizetype launched) {
                                    for (qsizetype k = 0; k < launched; ++k) tracker_.launch();
                                    ctx.reportProgress();
                                },
                                list.failureNotice,
                                list.missingNotice,
                                settings_.listLookahead,
                                settings_.maxListPages,
                                settings_.maxArticles};
                // Lives until every task is done: pages fetched ahead and still under way end
                // meanwhile.
                ListWalk walk(std::move(hooks), launches, stop_.get_token(), sink_);
                outcome.update(walk.run());
                missing_ = walk.missing();
                unreached_ = walk.unreached();
                holeNotice = walk.holeNotice();
                if (!nothingToKeep() && !stopped() && !pages.refused()) launchAll(afterWalk());
                launches.close();
                ctx.walking = false;
                tracker_.reserveResults();
                ctx.reportProgress();  // the walk's end: from here the total is known
                tracker_.waitAll();
            }
            if (pages.refused()) {
                const QString line =
                    list.refusalNotice.arg(QString::number(settings_.refusalTimeoutSeconds));
                sink_.log(line);
                outcome.update(Failure(line));
            }
        }
        // Tasks or list pages ended by a stop of the shared host, not of this run, are work
        // not done: the run must not vouch for it (nor move its resume point past it).
        if (pages.cutShort() && !stopped()) {
            const QString line =
                QStringLiteral(">请求被中途取消，本次%1记为未完成。").arg(runName());
            sink_.log(line);
            outcome.update(Failure(line));
        }
        // Every transfer has ended: the archive is whole before anything vouches for the run.
        pages.setRecorder(nullptr);
        closeWarc(std::move(warc), outcome);
        const TaskCounts counts = tracker_.counts();
        if (counts.failed > 0) outcome.update(Failure(tracker_.firstFailure()));

        summary_ = {};
        summary_.saved =
            counts.finished - counts.failed - counts.kept - counts.stopped - countedApart();
        summary_.kept = counts.kept;
        summary_.failed = counts.failed;
        // A stopped run still finishes what it saved (its index page), but never vouches for
        // what it did not reach: the run kinds keep their resume points as they were.
        summary_.cancelled = stop_.stop_requested();
        // What the downloads freed goes back to the system before finish() writes the index,
        // the record and the contents page: otherwise their memory comes on top of it.
        ::malloc_trim(0);
        finish(tracker_.takeResults(), outcome);
        // A run kind that lists no pages (the album) has its package made here.
        packageArchive({}, outcome);
        summary_.complete = !summary_.cancelled && outcome.ok();
        summary_.firstFailure = outcome.firstReason();
        if (nothingToKeep()) {
            // Nothing of a blog that is not there, or of a service never reached: the folders
            // this run made go again.
            QFile::remove(lockPath_);
            lock_.reset();
            for (auto it = createdFolders_.crbegin(); it != createdFolders_.crend(); ++it)
                QDir().rmdir(*it);  // only when empty
        }
        if (!holeNotice.isEmpty()) sink_.log(holeNotice);
        sink_.log(summaryLine());  // names only the files that are there
        lock_.reset();  // the run has ended: the next may start as soon as this one is reported
        sink_.finished(summary_);
    }

protected:
    PageRun(QString appDir, QString userName, Settings settings, RunSink& sink)
        : appDir_(std::move(appDir)),
          userName_(std::move(userName)),
          settings_(std::move(settings)),
          sink_(sink) {}

    // The numbered pages a run walks, and how their links are read.
    struct ListPages {
        std::function<QString(int page)> address;
        Expected<LinkList> (PageAccess::*links)(const QString& address, std::stop_token abandon);
        QString failureNotice;  // log prefix for a page that cannot be fetched
        QString refusalNotice;  // the line when the service keeps refusing; %1: seconds
        // The line, before the address, when page 0 answers 404: the service has no such list.
        QString missingNotice = {};
    };

    // Whether the service answered that it has no such list (page 0: 404).
    bool listMissing() const { return missing_; }
    // Whether page 0 got no answer at all (no connection, or a time-out before any): the run
    // never reached the service.
    bool serviceUnreached() const { return unreached_.has_value(); }
    // Either: the run has nothing to write, and the folders it made go again.
    bool nothingToKeep() const { return missing_ || unreached_; }

    // The command's preparation of its folders, before any request: creates each folder in
    // turn and checks that files can be created there, then takes the run's lock in the first
    // (the user's folder), so that one run of this kind works on it at a time, and removes the
    // temporary files that a killed run left behind in `ownFolders`, the folders no run of
    // another kind writes into. A failure names the folder and the reason.
    Outcome prepareFolders(const QStringList& folders, const QString& lockPath,
                           const QStringList& ownFolders) {
        createdFolders_.clear();
        for (const QString& folder : folders) {
            if (!QFileInfo(folder).isDir()) createdFolders_.append(folder);
            if (auto made = makeFolder(folder); !made)
                return Failure(QStringLiteral(">无法创建文件夹 %1").arg(made.error().reason()));
            if (auto writable = checkWritable(folder); !writable)
                return Failure(
                    QStringLiteral(">无法在文件夹中写入文件 %1").arg(writable.error().reason()));
        }
        lockPath_ = lockPath;
        auto taken = FileLock::take(lockPath_);
        if (!taken) {
            const Failure& why = taken.error();
            if (why.code() != Failure::Busy)
                return Failure(QStringLiteral(">无法在文件夹中写入文件 %1").arg(why.reason()));
            return Failure(QStringLiteral(">%1 %2 正在由另一个进程%3进行，本次不运行。")
                               .arg(runName(), userName_,
                                    why.reason().isEmpty()
                                        ? QString()
                                        : QStringLiteral("（进程号 %1）").arg(why.reason())));
        }
        lock_.emplace(std::move(taken).value());
        for (const QString& folder : ownFolders) removeLeftovers(folder);
        return Done{};
    }

    // Puts everything the run wrote in `folders` on the disk before anything vouches for it
    // (the summary, the resume point); a failure is logged and makes the run incomplete.
    void makeDurable(const QStringList& folders, RunOutcome& outcome) {
        if (auto synced = syncFileSystems(folders); !synced) {
            outcome.update(synced.error());
            sink_.log(QStringLiteral(">无法将文件写入磁盘 %1").arg(synced.error().reason()));
        }
    }

    // With Wacz on, packages the archive closed before finish() (see writeWacz()) listing
    // `pages`: in finish(), before anything vouches for the run. Once per run; nothing without
    // an archive in place. A failure is logged and makes the run incomplete, as one of the
    // archive does.
    void packageArchive(const warc::WaczPages& pages, RunOutcome& outcome) {
        if (!settings_.wacz || !archived_ || std::exchange(packaged_, true)) return;
        auto written = warc::writeWacz(archived_->warc, archived_->index, pages, warcOwner_);
        if (!written) return warcFailed(written.error(), outcome);
        sink_.log(QStringLiteral(">网页存档包：%1").arg(QDir::toNativeSeparators(*written)));
    }

    // Whether a stop was requested: the run keeps what it saved but vouches for nothing more.
    bool stopped() const { return stop_.stop_requested(); }

    // Where a run with Warc on keeps its transfers (see WarcWriter): the file, in a folder that
    // runs of other kinds may write into as well, and the word that names this run's temporary
    // files there.
    struct WarcTarget {
        QString path;
        QString owner;
    };

    virtual ListPages listPages() const = 0;
    // Links to launch instead of walking the list pages (a repair's damaged pages); nothing:
    // walk.
    virtual std::optional<QStringList> fixedLinks() const { return std::nullopt; }
    virtual PageTake onPage(const ListedPage& page) { return {page.fresh, true}; }
    // Links to launch once the walk has ended, unless it was stopped or found nothing to keep:
    // work on what earlier runs saved that the walk did not reach.
    virtual QStringList afterWalk() { return {}; }
    // Successful tasks the closing line names apart from the saved ones, such as pages whose
    // pictures alone were added.
    virtual int countedApart() const { return 0; }
    // A task's work, on a download slot's thread; launchIndex is the zero-based launch number.
    virtual TaskOutcome<Result> runTask(RunContext<Result>& ctx, const QString& link,
                                        int launchIndex) = 0;
    // Before the walk; a failure here makes the run incomplete but lets it go on.
    virtual void begin(RunOutcome& outcome) { (void)outcome; }
    // Asked after begin() when Warc is on; nothing: this kind of run keeps no archive.
    virtual std::optional<WarcTarget> warcTarget() const { return std::nullopt; }
    // After every task has finished, also when the run was stopped (see stopped()).
    virtual void finish(std::vector<Result> results, RunOutcome& outcome) = 0;
    // The run's name in messages, also the start of its closing line ("备份").
    virtual QString runName() const = 0;
    // The closing line: `pattern` with %1 the verdict word, %2 saved, %3 failed, each of them
    // optional; then the files it points to that are there, each after its label.
    struct SummaryText {
        QString pattern;
        std::vector<std::pair<QString, QString>> files = {};  // label, path (a folder ends in /)
    };
    virtual SummaryText summaryText() const = 0;

    const QString appDir_;
    const QString userName_;
    const Settings settings_;
    OneLineSink sink_;  // every line the run logs passes here, made one line
    // What prepare() found that does not stop the run but keeps it from being complete.
    RunOutcome prepared_;

private:
    // The run's archive, open before the first request. Its folder is made here, under the run's
    // lock, which makes it safe to clear what a killed run of this kind left there. A failure is
    // logged and makes the run incomplete; the run goes on without an archive.
    std::unique_ptr<warc::WarcWriter> openWarc(RunOutcome& outcome) {
        const std::optional<WarcTarget> target =
            settings_.warc || settings_.wacz ? warcTarget() : std::optional<WarcTarget>();
        if (!target) return nullptr;
        const QString folder = QFileInfo(target->path).path();
        if (!QFileInfo(folder).isDir()) createdFolders_.append(folder);
        if (Outcome made = makeFolder(folder); !made) {
            warcFailed(made.error(), outcome);
            return nullptr;
        }
        removeLeftovers(folder, target->owner);
        warcOwner_ = target->owner;
        QByteArray hosts = settings_.blogHost.toUtf8();
        if (settings_.photoHost != settings_.blogHost) hosts += ' ' + settings_.photoHost.toUtf8();
        auto opened = warc::WarcWriter::open(
            target->path,
            {{"hosts", hosts}, {"user", userName_.toUtf8()}, {"run", target->owner.toUtf8()}},
            target->owner);
        if (!opened) {
            warcFailed(opened.error(), outcome);
            return nullptr;
        }
        return std::move(opened).value();
    }

    // Puts the archive in place with its index, synced; of a blog that is not there nothing is
    // kept.
    void closeWarc(std::unique_ptr<warc::WarcWriter> warc, RunOutcome& outcome) {
        if (!warc || nothingToKeep()) return;  // the writer removes its temporary file
        auto files = warc->finish();
        if (!files) return warcFailed(files.error(), outcome);
        sink_.log(QStringLiteral(">网页存档：%1，索引：%2")
                      .arg(QDir::toNativeSeparators(files->warc),
                           QDir::toNativeSeparators(files->index)));
        archived_ = std::move(files).value();  // only a whole archive is packaged
    }

    void warcFailed(const Failure& why, RunOutcome& outcome) {
        outcome.update(why);
        sink_.log(QStringLiteral(">无法写入网页存档 %1，本次%2记为未完成。")
                      .arg(why.reason(), runName()));
    }

    QString summaryLine() const {
        const QString verdict = summary_.cancelled  ? QStringLiteral("已中断")
                                : summary_.complete ? QStringLiteral("完成")
                                                    : QStringLiteral("未完成");
        // Counts of nothing would read as a run that found nothing to do.
        if (unreached_)
            return QStringLiteral(">%1%2：无法连接服务 %3（%4）")
                .arg(runName(), verdict, settings_.blogHost, *unreached_);
        const SummaryText text = summaryText();
        QStringList named;
        for (const auto& [label, path] : text.files)
            // A folder is named with its closing '/'; a file only when a file stands there.
            if (path.endsWith(u'/') ? QFileInfo(path).isDir() : QFileInfo(path).isFile())
                named.append(label + QDir::toNativeSeparators(path));
        // Replaced by number, so that a pattern may leave a count out; none of the values
        // holds a '%'.
        return QString(text.pattern)
            .replace(QStringLiteral("%1"), verdict)
            .replace(QStringLiteral("%2"), QString::number(summary_.saved))
            .replace(QStringLiteral("%3"), QString::number(summary_.failed))
            .append(named.join(QStringLiteral("，")));
    }

    std::optional<FileLock> lock_;  // held from prepare() until the run ends or is destroyed
    QString lockPath_;
    QStringList createdFolders_;  // by prepare(), in order of creation
    bool missing_ = false;
    std::optional<QString> unreached_;           // why page 0 got no answer
    std::optional<warc::WarcWriter::Files> archived_;  // the run's archive, in place
    QString warcOwner_;
    bool packaged_ = false;
    std::stop_source stop_;
    HostShare* share_ = nullptr;
    TaskTracker<Result> tracker_;
    RunSummary summary_;
};

}  // namespace korvelin
