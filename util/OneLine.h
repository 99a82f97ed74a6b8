// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvelin {

// The line with every control character (U+0000-U+001F, U+007F, U+0085) and the Unicode line
// and paragraph separators shown as a space: text from the service, such as a title holding a
// line break, can never start a line of its own.
QString oneLine(QString line);

}  // namespace korvelin
