// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <algorithm>

#include "run/RunSink.h"

namespace korvelin {

// The run as a status line shows it. Reports come from many task threads and may arrive out
// of order, so every count keeps the highest value seen and the walk, once ended, stays ended.
class RunStatus {
public:
    explicit RunStatus(QString noun) : noun_(std::move(noun)) {}

    void update(const RunProgress& p);
    // A run of several blogs: how many have ended, of how many.
    void setBlogs(int ended, int total) {
        blogsEnded_ = ended;
        blogs_ = total;
    }
    // "37/120+ articles, 2 failed, 14.2/s"; the ETA once the walk has ended, and a word while
    // the service has the run waiting; "3/20 blogs, " first when there are several.
    QString text(double elapsedSeconds) const;
    // The counts it shows: tasks finished (failed ones included) of those found so far.
    int done() const { return done_; }
    int found() const { return std::max(found_, done_); }

private:
    QString noun_;  // what the tasks fetch: "articles", "pictures"
    int found_ = 0;
    int done_ = 0;
    int failed_ = 0;
    bool walkEnded_ = false;
    bool pausing_ = false;
    int blogsEnded_ = 0;
    int blogs_ = 1;
};

}  // namespace korvelin
