// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "run/LinkSource.h"
#include "util/SideBySide.h"

namespace korvelin {

// A run's one set of download slots. Each slot takes the jobs of a batch (runAll(), such as the
// pictures of an article) before the next link of the source: what an article started is
// finished first. A slot ends once the source is closed and drained and no task is left that
// could hand it more jobs.
class DownloadSlots final : public SideBySide {
public:
    DownloadSlots() = default;
    ~DownloadSlots() override { join(); }
    DownloadSlots(const DownloadSlots&) = delete;
    DownloadSlots& operator=(const DownloadSlots&) = delete;

    // Starts `count` slots, each handing the links it takes from `source` to `work`.
    void start(int count, LinkSource& source, std::function<void(const Launch&)> work);
    // `count` more links are in the source, to be taken without waiting.
    void launched(qsizetype count);
    // No link follows.
    void close();
    // Waits for every slot to end.
    void join();

    void runAll(std::vector<std::function<void()>> jobs) override;

private:
    struct Batch {
        qsizetype left;
    };
    struct Job {
        std::function<void()> run;
        Batch* batch;
    };
    void slot();
    // Runs the first job waiting, the lock held on entry and exit.
    void runFirstJob(std::unique_lock<std::mutex>& lock);

    LinkSource* source_ = nullptr;
    std::function<void(const Launch&)> work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    qsizetype waiting_ = 0;  // links launched and not taken yet
    int busy_ = 0;           // slots working on a link
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace korvelin
