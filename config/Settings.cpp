// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "config/IniFile.h"
#include "config/SettingsTable.h"
#include "util/OneLine.h"

namespace korvelin {

// Defaults go through assign() like values read from a file, so a default is parsed and
// range-checked the same way. The result is used only by the assertion, which release builds
// compile out.
Settings::Settings() {
    for (const SettingRow& row : settingRows()) {
        [[maybe_unused]] const Outcome set =
            assign(row, QString::fromLatin1(row.defaultValue), *this);
        Q_ASSERT_X(set.ok(), row.key, "a default outside its own range");
    }
}

namespace {

// Gives the free function below a tr() in the "Settings" translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Settings)
};

// Sets what one file says over what `loaded` holds so far.
void readInto(const SettingsFile& file, LoadedSettings& loaded) {
    const QString path = QDir::toNativeSeparators(file.path);
    // What the user wrote is quoted with its control characters escaped: a message stays one
    // line.
    const QString shownPath = escapedControls(path);
    // Checked before reading because readBytes() returns empty bytes for a missing file, which
    // would hide the absence of a required one.
    if (!QFileInfo::exists(path)) {
        if (file.required) loaded.errors.append(Text::tr("%1: no such file").arg(shownPath));
        return;
    }
    auto bytes = ini::readBytes(path);
    if (!bytes) {
        loaded.errors.append(escapedControls(bytes.error().reason()));
        return;
    }
    // Made anew for each file, so a later file can set a key again. It holds rows, not spellings.
    QSet<const SettingRow*> seen;
    for (const ini::Entry& entry :
         ini::entriesIn(ini::decode(std::move(bytes).value()), u"Korvelin")) {
        const QString where = Text::tr("%1 line %2").arg(shownPath).arg(entry.line);
        const SettingRow* row = settingRow(entry.key);
        if (!row) {
            loaded.warnings.append(
                Text::tr("%1: unknown key \"%2\" ignored").arg(where, escapedControls(entry.key)));
            continue;
        }
        // The first line of a key counts, as with every private-profile read; empty is unset.
        if (seen.contains(row)) continue;
        // Marked before the empty check: "key=" followed by "key=5" leaves the earlier file's
        // value or the default in place.
        seen.insert(row);
        if (entry.value.isEmpty()) continue;
        // A rejected value is recorded and the loop goes on, so one load reports every bad line.
        if (auto set = assign(*row, entry.value, loaded.settings); !set)
            loaded.errors.append(
                QStringLiteral("%1: %2 \"%3\": %4")
                    .arg(where, entry.key, escapedControls(entry.value), set.error().reason()));
    }
}

}  // namespace

QString Settings::userFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korvelin/") + fileName();
}

LoadedSettings Settings::load(const QString& dir) {
    return load(QList<SettingsFile>{{QDir(dir).filePath(fileName())}});
}

LoadedSettings Settings::load(const QList<SettingsFile>& files) {
    LoadedSettings loaded;
    // Order decides: with x=1 in the first file and x=2 in the second, an accepted 2 stays.
    for (const SettingsFile& file : files) readInto(file, loaded);
    return loaded;
}

}  // namespace korvelin
