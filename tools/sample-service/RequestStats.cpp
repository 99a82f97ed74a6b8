// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestStats.h"

#include <algorithm>

namespace korvelin::sample {

namespace {

// Keeps the request log and counters that answering threads write and callers read. One mutex
// guards them except for the atomic connection count, and the getters return copies. Answering
// raises the current count when built and lowers it when destroyed, so a return or exception in
// the handler cannot leave it too high.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uchar(x)) == std::tolower(uchar(y));
           });
}

}  // namespace

std::string LoggedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name)) return v;
    return {};
}

bool LoggedRequest::hasHeader(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name)) return true;
    return false;
}

void RequestStats::log(const std::string& target, const httplib::Headers& headers) {
    LoggedRequest logged{target, {}};
    // httplib puts the connection's addresses among the headers itself; without them the log holds
    // what came with the request.
    for (const auto& [k, v] : headers)
        if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
            logged.headers.emplace_back(k, v);
    // Locked only now, so copying the headers does not hold up other threads.
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(logged));
    ++served_;
}

RequestStats::Answering::Answering(RequestStats& stats) : stats_(stats) {
    std::lock_guard lock(stats_.mutex_);
    stats_.peakAnswering_ = std::max(stats_.peakAnswering_, ++stats_.answering_);
}

RequestStats::Answering::~Answering() {
    std::lock_guard lock(stats_.mutex_);
    --stats_.answering_;
}

std::vector<LoggedRequest> RequestStats::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

size_t RequestStats::served() const {
    std::lock_guard lock(mutex_);
    return served_;
}

int RequestStats::peakAnswering() const {
    std::lock_guard lock(mutex_);
    return peakAnswering_;
}

int RequestStats::answering() const {
    std::lock_guard lock(mutex_);
    return answering_;
}

void RequestStats::clear() {
    std::lock_guard lock(mutex_);
    // answering_ is left alone: requests still running will lower it, and a reset would take it
    // below zero.
    log_.clear();
    served_ = 0;
    peakAnswering_ = 0;
    connections_ = 0;
}

}  // namespace korvelin::sample
