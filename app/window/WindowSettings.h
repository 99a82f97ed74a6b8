// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "config/Settings.h"
#include "util/Expected.h"

namespace korvelin {

// Where the window's settings live: the user's file, then korvelin.ini in the folder of the
// window's files (appDir), or beside the program when that folder has none; a key in the
// latter wins.
class WindowSettings {
public:
    WindowSettings(QString programDir, QString appDir)
        : programDir_(std::move(programDir)), appDir_(std::move(appDir)) {}

    [[nodiscard]] LoadedSettings load() const;
    // The file the window's own settings are written to: korvelin.ini in appDir.
    QString file() const;
    // Writes each key whose value differs between `from` and `to` into file(), keeping every
    // other line of it byte for byte. A file() not there yet starts as a copy of the korvelin.ini
    // beside the program, when that is the one read in its place, so that none of its keys is
    // lost.
    [[nodiscard]] Outcome save(const Settings& from, const Settings& to) const;

private:
    // The korvelin.ini read after the user's file.
    QString readFile() const;

    const QString programDir_;
    const QString appDir_;
};

}  // namespace korvelin
