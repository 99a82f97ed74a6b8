#pragma once

#include <QString>

#include "util/Expected.h"

namespace korvelin {

// Creates one folder level unless a folder is there already; a failure names the folder and
// the system's reason.
Outcome makeFolder(const QString& path);

}  // namespace korvelin
