#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace korvelin {

// The typed name without leading and trailing U+0000..U+0020 (spaces and control characters).
QString trimUserName(QStringView typed);

// Why a trimmed, non-empty name is refused: names that would lead out of the program's folder
// ("." and "..", or any "/", "\" or NUL). Empty when the name is fine.
std::optional<QString> refusalOf(QStringView name);

}  // namespace korvelin
