// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvelin {

// What --version prints for `program`: its name and version, the copyright and the license.
QString versionText(const QString& program);

}  // namespace korvelin
