#pragma once

#include <QString>
#include <cstring>

namespace korvelin {

// The system's words for an errno value ("Permission denied"), as the log shows them.
inline QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace korvelin
