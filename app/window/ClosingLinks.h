// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "LogView.h"

namespace korvelin {

// The links of a run's closing line, as the log shows it: each path after a label of the line
// (index page, contents page, folder) opens what it names, and the folder part of a file's path
// opens that folder. Only what stands inside `backupDir` and is there gets a link: a file where
// the label names one, a folder where it names one. Any other line gets none.
QList<LogLink> closingLinks(const QString& line, const QString& backupDir);

}  // namespace korvelin
