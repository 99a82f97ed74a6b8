/*
 * Holds only the file's path: read() and write() each pass the user's section and key to the ini
 * helpers and return their result, errors included.
 */
#include "backup/ResumeState.h"

#include <QDir>

#include "config/IniFile.h"

namespace korvelin {

ResumeState::ResumeState(const QString& appDir)
    : path_(QDir(appDir).filePath(QStringLiteral("config.ini"))) {}

Expected<QString> ResumeState::read(const QString& userName) const {
    return ini::readValue(path_, userName, u"lastURL");
}

Outcome ResumeState::write(const QString& userName, const QString& lastURL) const {
    return ini::writeValue(path_, userName, u"lastURL", lastURL);
}

}  // namespace korvelin
