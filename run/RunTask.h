// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include "run/TaskResult.h"
#include "service/PageAccess.h"

namespace korvelin {

// One link a run launched: its zero-based launch number and the link.
struct Launch {
    int number;
    QString link;
};

// What a run does with each link, on the download slots' threads, side by side.
class RunTask {
public:
    virtual ~RunTask() = default;
    virtual TaskResult<> run(PageAccess& pages, const Launch& launch) = 0;
    // Told once how many tasks the run launched, before the last of them may finish.
    virtual void launchesKnown(qsizetype count) { (void)count; }
    // Successful tasks the closing line names apart from the saved ones, such as pages whose
    // pictures alone were added.
    virtual int countedApart() const { return 0; }
};

}  // namespace korvelin
