// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>

namespace korvelin::sample {

// The packaged httplib is a compiled library that listens with a backlog of 5 whatever the
// header's CPPHTTPLIB_LISTEN_BACKLOG says: a burst of connections would see dropped SYNs and wait
// a second each. Listening again on the bound socket deepens the queue.
constexpr int kListenBacklog = 1024;

// Sends a TCP reset on the connection between the two ports: the peer sees no answer at all.
void resetConnection(int localPort, int remotePort);

// The server's pool of threads, counting the connections it is handed: one task per accepted
// connection, which then serves every request that comes over it.
class CountingQueue : public httplib::TaskQueue {
public:
    CountingQueue(size_t threads, std::atomic<size_t>& accepted)
        : pool_(threads), accepted_(accepted) {}
    void enqueue(std::function<void()> fn) override {
        ++accepted_;
        pool_.enqueue(std::move(fn));
    }
    void shutdown() override { pool_.shutdown(); }
    void on_idle() override { pool_.on_idle(); }

private:
    httplib::ThreadPool pool_;
    std::atomic<size_t>& accepted_;
};

}  // namespace korvelin::sample
