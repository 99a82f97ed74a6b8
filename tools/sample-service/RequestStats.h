// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "SampleService.h"

namespace korvelin::sample {

// What the service was asked: every request logged, how many were served, how many were
// answered at once at the most, and the connections accepted.
class RequestStats {
public:
    // Logs a request for `target` with its headers, those naming the connection's addresses left
    // out.
    void log(const std::string& target, const httplib::Headers& headers);

    // Counts a request as being answered while it lives.
    class Answering {
    public:
        explicit Answering(RequestStats& stats);
        ~Answering();
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;

    private:
        RequestStats& stats_;
    };

    std::vector<LoggedRequest> requests() const;
    size_t served() const;
    int peakAnswering() const;
    int answering() const;
    // Counted by the server's pool as it accepts connections.
    std::atomic<size_t>& connections() { return connections_; }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LoggedRequest> log_;
    size_t served_ = 0;
    int answering_ = 0;
    int peakAnswering_ = 0;
    std::atomic<size_t> connections_ = 0;  // accepted since the last clear()
};

}  // namespace korvelin::sample
