// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "config/SettingsTable.h"

namespace korvelin {

// A setting's sentence for --help, with its range and default: "Downloads at once (1 to 64;
// default 8)."
QString settingHelp(const SettingRow& row);

// The keys of a settings file for the end of --help, from the settings table, so that --help and
// the manual pages made from it name every key. korvelin-cli's list leaves out the window's keys
// and points a key with a flag at the flag; the window's list explains every key.
enum class SettingsAudience { Cli, Window };
QString settingKeysHelp(SettingsAudience audience);

}  // namespace korvelin
