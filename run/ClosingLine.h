// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "run/RunSink.h"

namespace korvelin {

// What a run kind says in its closing line: `pattern` with %1 the verdict word, %2 saved, %3
// failed, each of them optional; then the files it points to that are there, each after its
// label.
struct ClosingText {
    QString pattern;
    std::vector<std::pair<QString, QString>> files = {};  // label, path (a folder ends in /)
};

// The run's last line. Of a service never reached (`unreached`: why) it says only that, with
// `host`: counts of nothing would read as a run that found nothing to do.
QString closingLine(const QString& runName, const RunSummary& summary,
                    const std::optional<QString>& unreached, const QString& host,
                    const ClosingText& text);

}  // namespace korvelin
