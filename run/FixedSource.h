// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <condition_variable>
#include <mutex>

#include "run/LinkSource.h"

namespace korvelin {

// A list of links known before the run, each launched as it stands (the same link twice is
// two tasks), numbered in list order.
class FixedSource : public LinkSource {
public:
    explicit FixedSource(QStringList links) : links_(std::move(links)) {}

    End launch(PageAccess& pages, const Launched& launched) override;
    std::optional<Launch> take() override;

private:
    const QStringList links_;
    std::mutex mutex_;
    std::condition_variable added_;
    qsizetype launched_ = 0;  // under mutex_
    qsizetype taken_ = 0;     // under mutex_
    bool closed_ = false;     // under mutex_
};

}  // namespace korvelin
