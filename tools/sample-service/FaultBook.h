// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "SampleService.h"

namespace korvelin::sample {

// The faults set per path, each hitting as many requests as it says; "*" stands for every path
// without a fault of its own.
class FaultBook {
public:
    void set(const std::string& path, Fault fault);
    void clear();
    // The fault that hits this request for `target`, counted; nothing when none does.
    std::optional<Fault> take(const std::string& target);

private:
    std::mutex mutex_;
    std::map<std::string, Fault> faults_;
};

}  // namespace korvelin::sample
