// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "run/RunTask.h"
#include "service/PageAccess.h"
#include "util/Expected.h"

namespace korvelin {

// Where a run's links come from: the walk over list pages, or a fixed list. The run's thread
// launches; the download slots take, each link once, in launch order.
class LinkSource {
public:
    // How the launching ended.
    struct End {
        Outcome outcome = Done{};
        bool missing = false;              // page 0 answered 404: the service has no such list
        std::optional<QString> unreached;  // why page 0 got no answer at all
        QString holeNotice;                // the first hole in the list; empty: none
        // The run has nothing to write, and the folders it made go again.
        bool nothingToKeep() const { return missing || unreached; }
    };
    // Called with how many links were just launched, and whether to show progress after them.
    using Launched = std::function<void(qsizetype count, bool show)>;

    virtual ~LinkSource() = default;
    // Hands over every link of the run, reporting each to `launched`, then closes: the slots
    // drain what is there and end.
    virtual End launch(PageAccess& pages, const Launched& launched) = 0;
    // The next link not taken yet; waits while links may still come; nothing once closed and
    // every link is taken.
    virtual std::optional<Launch> take() = 0;
    // Once every task has ended, before the run's access to the service goes: what the source
    // still has under way ends here.
    virtual void settle() {}
};

}  // namespace korvelin
