// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace korvelin {

// The typed name without leading and trailing U+0000..U+0020 (spaces and control characters).
QString trimUserName(QStringView typed);

// Why a trimmed, non-empty name is refused, naming the character at fault: "." and "..", and
// names holding "/" or "\" (out of the program's folder), "[", "]" or a line break (config.ini's
// sections), a space, "?", "#" or any other control character (the blog's address). Empty when
// the name is fine.
std::optional<QString> refusalOf(QStringView name);

}  // namespace korvelin
