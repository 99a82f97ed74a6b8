// SPDX-License-Identifier: GPL-3.0-or-later
#include "Signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace korvelin {

namespace {

// Takes SIGINT and SIGTERM as data on a descriptor, so that a stop function runs in an ordinary
// thread and may take locks. The constructor blocks both signals and starts watch(), which polls
// the signal descriptor along with one the destructor writes to. onStop() and watch() share the
// stop function under the mutex.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

StopSignals::StopSignals() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (signalFd_ >= 0 && wakeFd_ >= 0) {
        thread_ = std::thread([this] { watch(); });
    } else {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // no watcher: keep the default ending
    }
}

StopSignals::~StopSignals() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (signalFd_ >= 0) close(signalFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

void StopSignals::onStop(std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    if (stop_) running_ = true;
    // watch() sets received_ before it takes the lock, so a signal landing around this call is
    // noticed here, there or in both: a stop function must bear a second call. It runs with the
    // lock held and must not call onStop() itself.
    if (received_ != 0 && stop_) stop_();
}

void StopSignals::watch() {
    for (;;) {
        pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        signalfd_siginfo info{};
        if (read(signalFd_, &info, sizeof info) != ssize_t(sizeof info)) continue;
        const int signal = int(info.ssi_signo);
        int none = 0;
        // The exchange succeeds only while received_ is 0. A SIGTERM after a SIGINT ends with 128
        // + 15 = 143, without destructors or flushing.
        if (!received_.compare_exchange_strong(none, signal)) _exit(128 + signal);  // the second
        std::lock_guard lock(mutex_);
        if (!running_) _exit(128 + signal);  // nothing under way yet
        if (stop_) stop_();
    }
}

}  // namespace korvelin
