// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaultBook.h"

namespace korvelin::sample {

// Holds one fault per path and hands it out request by request, spending its count, with all
// access under one mutex.
void FaultBook::set(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = std::move(fault);
}

void FaultBook::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultBook::take(const std::string& target) {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(target);
    if (it == faults_.end()) it = faults_.find(SampleService::kEveryPath);
    if (it == faults_.end() || it->second.times == 0) return std::nullopt;
    Fault fault = it->second;
    // A negative count stays as it is; a spent entry remains at 0 and still shields its path from
    // "*".
    if (it->second.times > 0) --it->second.times;
    return fault;
}

}  // namespace korvelin::sample
