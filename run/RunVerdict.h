// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "util/Expected.h"

namespace korvelin {

// A run's verdict, built by updating: the first failure is kept, later ones only counted in the
// log. A run is complete when nothing failed.
class [[nodiscard]] RunVerdict {
public:
    void update(const Failure& failure) {
        if (!first_) first_ = failure;
    }
    void update(const Outcome& step) {
        if (!step) update(step.error());
    }

    bool ok() const { return !first_.has_value(); }
    // The first failure; empty when the run is complete.
    QString firstReason() const { return first_ ? first_->reason() : QString(); }

private:
    std::optional<Failure> first_;
};

}  // namespace korvelin
