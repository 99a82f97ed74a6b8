// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvelin {

// Installs the program's own translation and Qt's for the user's language (QLocale::system(),
// from LANGUAGE, LC_ALL, LC_MESSAGES or LANG); English needs none. Call after the application
// object exists and before any text is made.
void loadTranslations();

}  // namespace korvelin
