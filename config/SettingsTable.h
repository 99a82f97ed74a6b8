// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <span>
#include <variant>

#include "config/Settings.h"
#include "util/Expected.h"

namespace korvelin {

enum class SettingKind {
    Host,     // http(s) address of a service; trailing slashes are dropped
    Page,     // http(s) address of a page
    Integer,  // whole number in [min, max]; a yes/no setting is one from 0 to 1
    Seconds,  // decimal number of seconds in [min, max], or (min, max] with aboveMin
    MiB,      // whole number of mebibytes in [min, max], stored in bytes
    Rate,     // decimal number of requests per second in [min, max]
    Text,     // one line of printable ASCII, sent as it stands (a request header's value)
    Folder,   // an absolute path on one line; empty: the program's own choice
};

using SettingField = std::variant<QString Settings::*, int Settings::*, bool Settings::*,
                                  double Settings::*, qint64 Settings::*>;

// One setting: where it is read from, what it accepts and where it goes.
struct SettingRow {
    const char* key;   // in section [Korvelin] of korvelin.ini
    const char* flag;  // korvelin-cli long option without "--"; nullptr: the file only
    SettingKind kind;
    SettingField field;
    const char* defaultValue;  // as it would be written in the file
    double min;                // numbers only
    double max;
    bool aboveMin;     // min itself is refused (a time-out of 0)
    const char* help;  // one sentence for --help (context "Settings"); range and default are added
    bool windowOnly = false;  // read by the window alone; korvelin-cli leaves it be
};

std::span<const SettingRow> settingRows();
// The row of an ini key, matched without regard to case; nullptr for an unknown key.
const SettingRow* settingRow(QStringView key);

// Stores text, as a person wrote it, in the row's field. Refused text leaves the field as it was
// and the failure says what was expected ("expected a whole number from 1 to 64").
Outcome assign(const SettingRow& row, QStringView text, Settings& settings);
// What the row accepts: "a whole number from 1 to 64", "an http:// or https:// address", …
QString accepted(const SettingRow& row);
// A number's range in short, "1 to 64" or "above 0, at most 3600"; empty for an address.
QString rangeText(const SettingRow& row);
// The field's current value as it would be written in the file.
QString valueText(const SettingRow& row, const Settings& settings);

}  // namespace korvelin
