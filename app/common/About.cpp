// SPDX-License-Identifier: GPL-3.0-or-later
#include "About.h"

#include <QCoreApplication>

namespace korvelin {

// Puts the name and version line, which is the same in every language, before the translated legal
// notice, so a translation can neither lose nor alter the version.
QString versionText(const QString& program) {
    return QStringLiteral("%1 %2\n").arg(program, QStringLiteral(KORVELIN_VERSION)) +
           QCoreApplication::translate(
               "About",
               "Copyright (C) 2026 Valdorin and the Korvelin developers.\n"
               "License GPL-3.0-or-later: GNU GPL version 3 or later "
               "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace korvelin
