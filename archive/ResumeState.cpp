// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ResumeState.h"

#include "config/IniFile.h"

namespace korvelin {

// Fetches and stores one user's resume point in config.ini, holding just the path and the user
// name between calls.
ResumeState::ResumeState(const BackupFolder& folder)
    : path_(folder.resumeFile()), userName_(folder.userName()) {}

Expected<QString> ResumeState::read() const {
    return ini::readValue(path_, userName_, u"lastURL");
}

Expected<bool> ResumeState::hasSection() const {
    auto bytes = ini::readBytes(path_);
    // A failed read is returned as an error, since false would call for a full backup.
    if (!bytes) return bytes.error();
    return ini::hasSection(ini::decode(std::move(bytes).value()), userName_);
}

Outcome ResumeState::write(const QString& lastURL) const {
    return ini::writeValue(path_, userName_, u"lastURL", lastURL);
}

}  // namespace korvelin
