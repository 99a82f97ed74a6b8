// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsHelp.h"

#include <QCoreApplication>
#include <QStringList>

namespace korvelin {

namespace {

// Composes the settings part of the help from the settings table. settingHelp() makes the sentence
// for one row; settingKeysHelp() goes over the rows twice, first to measure the key column, then
// to lay out each row with entry(). Both translate as they are called, so translators must be
// installed before.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SettingsHelp)
};

constexpr qsizetype kWidth = 79;  // as QCommandLineParser wraps its options

// "  name  text", the text wrapped at kWidth and its further lines under its first.
QString entry(const QString& name, qsizetype column, const QString& text) {
    // Two spaces, the name padded to column - 2 and one more space put the text at offset column +
    // 1, the same indent the further lines get below.
    QString out = QStringLiteral("  ") + name.leftJustified(column - 2) + u' ';
    qsizetype lineStart = 0;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0) {
            // The 1 is the space before the word: after 70 characters a word of 8 makes 79 and
            // fits, one of 9 starts a new line. A word is never split, so one too long for the
            // line overflows it.
            if (out.size() - lineStart + 1 + words[i].size() > kWidth) {
                out += u'\n';
                // Set before the indent is added, so that the indent counts towards the width.
                lineStart = out.size();
                out += QString(column + 1, u' ');
            } else {
                out += u' ';
            }
        }
        out += words[i];
    }
    return out + u'\n';
}

}  // namespace

QString settingHelp(const SettingRow& row) {
    const QString range = rangeText(row);
    const QString help = QCoreApplication::translate("Settings", row.help);
    const QString defaultValue = QLatin1String(row.defaultValue);
    // The sentence says what no value means.
    if (defaultValue.isEmpty()) return Text::tr("%1.").arg(help);
    return range.isEmpty() ? Text::tr("%1 (default %2).").arg(help, defaultValue)
                           : Text::tr("%1 (%2; default %3).").arg(help, range, defaultValue);
}

QString settingKeysHelp(SettingsAudience audience) {
    const bool cli = audience == SettingsAudience::Cli;
    qsizetype column = 0;
    // Leaves out the same rows as the loop below, so a key that is not listed cannot widen the
    // column.
    for (const SettingRow& row : settingRows())
        if (!(cli && row.windowOnly)) column = std::max(column, qsizetype(qstrlen(row.key)));
    // A longest key of 10 gives a column of 14, which leaves three spaces between that key and its
    // text.
    column += 4;
    QString out = cli ? Text::tr("Keys of a settings file (section [Korvelin]):\n")
                      : Text::tr("Keys of korvelin.ini (section [Korvelin]):\n");
    for (const SettingRow& row : settingRows()) {
        if (cli && row.windowOnly) continue;
        const QString key = QLatin1String(row.key);
        const QString text =
            cli && row.flag ? Text::tr("as --%1").arg(QLatin1String(row.flag)) : settingHelp(row);
        out += entry(key, column, text);
    }
    return out;
}

}  // namespace korvelin
