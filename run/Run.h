// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/RunSink.h"
#include "util/Expected.h"

namespace korvelin {

// What the front ends know of a run. prepare() runs on the caller's thread before anything is
// fetched; a failure means the run must not start. execute() blocks until the run has ended;
// stop() may come from any thread, before or during execute().
class Run {
public:
    virtual ~Run() = default;
    [[nodiscard]] virtual Outcome prepare() = 0;
    virtual void execute() = 0;
    virtual void stop() = 0;
    virtual const RunSummary& summary() const = 0;
};

}  // namespace korvelin
