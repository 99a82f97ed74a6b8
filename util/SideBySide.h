// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

namespace korvelin {

// Runs a batch of jobs side by side on threads that are there already and returns once every one
// has ended. The calling thread works on them too: a batch never waits for a free thread.
class SideBySide {
public:
    virtual ~SideBySide() = default;
    virtual void runAll(std::vector<std::function<void()>> jobs) = 0;
};

}  // namespace korvelin
