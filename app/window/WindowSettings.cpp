// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "config/IniFile.h"
#include "config/SettingsTable.h"
#include "util/FileLock.h"

namespace korvelin {

namespace {

// Loads the window's settings and writes changed ones back. Reading prefers the file in appDir_
// and falls back to the one in programDir_; save() writes only to the first, copying the second
// there beforehand if need be, so that its other settings carry over.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Window)
};

}  // namespace

QString WindowSettings::file() const {
    return QDir(appDir_).filePath(Settings::fileName());
}

QString WindowSettings::readFile() const {
    return QFileInfo::exists(file()) ? file() : QDir(programDir_).filePath(Settings::fileName());
}

LoadedSettings WindowSettings::load() const {
    return Settings::load(QList<SettingsFile>{{Settings::userFile()}, {readFile()}});
}

Outcome WindowSettings::save(const Settings& from, const Settings& to) const {
    QList<ini::Change> changes;
    // Only rows whose text differs between the two are written, so a key the user left alone keeps
    // whatever the file now says.
    for (const SettingRow& row : settingRows())
        if (valueText(row, from) != valueText(row, to))
            changes.append(
                {QStringLiteral("Korvelin"), QLatin1String(row.key), valueText(row, to)});
    if (changes.isEmpty()) return Done{};
    const QString path = file();
    auto lock = FileLock::acquire(ini::lockFileOf(path), std::chrono::seconds(10));
    if (!lock) return lock.error();
    // Looked up under the lock, as QFile::copy() fails if the target exists. With neither file
    // present there is nothing to copy, and the edits start without one.
    if (const QString source = readFile(); source != path && QFileInfo::exists(source)) {
        QFile copy(source);
        if (!copy.copy(path))
            return Failure{
                Text::tr("cannot copy %1 to %2: %3").arg(source, path, copy.errorString())};
    }
    // One key at a time: an edit changes one key of a section.
    for (const ini::Change& change : changes)
        if (Outcome edited = ini::editFileLocked(path, {change}); !edited) return edited;
    return Done{};
}

}  // namespace korvelin
