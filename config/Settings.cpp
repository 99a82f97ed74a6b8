#include "config/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "config/IniFile.h"
#include "config/SettingsTable.h"

namespace korvelin {

Settings::Settings() {
    for (const SettingRow& row : settingRows()) {
        [[maybe_unused]] const Outcome set =
            assign(row, QString::fromLatin1(row.defaultValue), *this);
        Q_ASSERT_X(set.ok(), row.key, "a default outside its own range");
    }
}

LoadedSettings Settings::load(const QString& dir) {
    LoadedSettings loaded;
    const QString path = QDir::toNativeSeparators(QDir(dir).filePath(fileName()));
    if (!QFileInfo::exists(path)) return loaded;
    auto bytes = ini::readBytes(path);
    if (!bytes) {
        loaded.errors.append(bytes.error().reason());
        return loaded;
    }
    QSet<const SettingRow*> seen;
    for (const ini::Entry& entry :
         ini::entriesIn(ini::decode(std::move(bytes).value()), u"Korvelin")) {
        const QString where = QStringLiteral("%1 line %2").arg(path).arg(entry.line);
        const SettingRow* row = settingRow(entry.key);
        if (!row) {
            loaded.warnings.append(
                QStringLiteral("%1: unknown key \"%2\" ignored").arg(where, entry.key));
            continue;
        }
        // The first line of a key counts, as with every private-profile read; empty is unset.
        if (seen.contains(row)) continue;
        seen.insert(row);
        if (entry.value.isEmpty()) continue;
        if (auto set = assign(*row, entry.value, loaded.settings); !set)
            loaded.errors.append(QStringLiteral("%1: %2 \"%3\": %4")
                                     .arg(where, entry.key, entry.value, set.error().reason()));
    }
    return loaded;
}

}  // namespace korvelin
