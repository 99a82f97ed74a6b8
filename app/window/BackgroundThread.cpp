// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundThread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace korvelin {

BackgroundThread::BackgroundThread(std::function<void()> work) : work_(std::move(work)) {
    thread_ = std::thread([this] {
        // Linux priorities are per thread: raise this one's nice value by one step.
        const int tid = int(gettid());
        setpriority(PRIO_PROCESS, id_t(tid), getpriority(PRIO_PROCESS, id_t(tid)) + 1);
        work_();
    });
}

BackgroundThread::~BackgroundThread() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace korvelin
