// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "run/ClosingLine.h"
#include "run/RunVerdict.h"
#include "run/RunWarc.h"

namespace korvelin {

// What a run kind does around the driver's work, in this order: begin(), warcTarget(), the
// tasks, finish(), closingText().
class RunKind {
public:
    virtual ~RunKind() = default;
    // Before the first request; a failure here makes the run incomplete but lets it go on.
    virtual void begin(RunVerdict& outcome) { (void)outcome; }
    // Where the archive goes when Warc or Wacz is on; nothing: this kind of run keeps none.
    virtual std::optional<WarcTarget> warcTarget() const { return std::nullopt; }
    // After every task has finished, also when the run was stopped. What packages the archive
    // (see RunWarc::package()) does it here, before anything vouches for the run.
    virtual void finish(RunWarc& archive, RunVerdict& outcome) = 0;
    virtual ClosingText closingText() const = 0;
};

}  // namespace korvelin
