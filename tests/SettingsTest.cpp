// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include "config/Settings.h"
#include "config/SettingsTable.h"
#include "support/Printers.h"

using namespace korvelin;

namespace {

// Checks how the ini file becomes Settings: which values are taken, which are refused with an
// error, and what keeps its default. The tests write text with loadFrom, which replaces the file
// on each call so that one directory serves many cases, and load it through Settings::load.
// Results are mostly compared with a default-built Settings, by way of the settings table and
// valueText, so a new key needs no code of its own there. The README's example goes through the
// same path.
LoadedSettings loadFrom(const QTemporaryDir& dir, const QByteArray& content) {
    QFile file(dir.filePath(Settings::fileName()));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(content);
    file.close();
    return Settings::load(dir.path());
}

// The ```ini block under the README's settings heading.
QByteArray readmeExample() {
    // KORVELIN_SOURCE_DIR has to be a string literal, since it is joined to the file name at
    // compile time.
    QFile readme(QStringLiteral(KORVELIN_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    // The dot matches line ends here, so the text between heading and block may run over many
    // lines. The lazy matches take the first ini block after the heading and end it at its first
    // closing fence.
    static const QRegularExpression block(
        QStringLiteral("\n## Settings[^\n]*\n.*?\n```ini\n(.*?)\n```"),
        QRegularExpression::DotMatchesEverythingOption);
    // Without a match captured(1) is empty, the same result as for a README that cannot be opened.
    return block.match(text).captured(1).toUtf8();
}

}  // namespace

TEST(Settings, ReadsKorvelinIniWithCommentsAndKeepsDefaultsForTheRest) {
    QTemporaryDir dir;
    const LoadedSettings loaded =
        loadFrom(dir,
                 "; written by hand\n[korvelin]\n# the test service\nBlogHost=http://b.test/\n"
                 "  ; indented comment\njobs = 12\nTimeout=2.5\nRetries=\nRetryDelay=\"0.5\"\n");
    EXPECT_TRUE(loaded.errors.isEmpty()) << loaded.errors.join(u'\n').toStdString();
    EXPECT_TRUE(loaded.warnings.isEmpty()) << loaded.warnings.join(u'\n').toStdString();
    const Settings& s = loaded.settings;
    // The slash at the end of the address is dropped.
    EXPECT_EQ(s.blogHost, QStringLiteral("http://b.test"));
    EXPECT_EQ(s.photoHost, Settings().photoHost);
    // Written "jobs" under "[korvelin]": the case of keys and of the section name does not matter.
    EXPECT_EQ(s.jobs, 12);
    EXPECT_EQ(s.timeoutSeconds, 2.5);
    EXPECT_EQ(s.retries, 3);  // empty keeps the default
    // The quotes around the value are not part of it.
    EXPECT_EQ(s.retryDelaySeconds, 0.5);

    // This directory does not exist: a missing file is no error and gives no warning, just the
    // defaults.
    const LoadedSettings none = Settings::load(dir.filePath(QStringLiteral("none")));
    EXPECT_TRUE(none.ok() && none.warnings.isEmpty());
    EXPECT_EQ(none.settings.jobs, 8);
}

// A value that is not valid for its key is an error naming the file, the line, the key and the
// value, and the key keeps its default; an unknown key is a warning.
TEST(Settings, RefusesValuesThatAreNotValidForTheirKey) {
    // A semicolon starts a comment only at the start of a line, so "8 ; downloads at once" is
    // refused whole, not read as 8. Numbers must be plain decimals: 0x10 would be 16, within 0 to
    // 60, and is refused for its form.
    struct Case {
        const char* line;
        const char* expected;  // in the one error
    } cases[] = {
        {"BlogHost=http://127.0.0.1:8080      ; the blog service",
         "line 2: BlogHost \"http://127.0.0.1:8080      ; the blog service\": expected an "
         "http:// or https:// address of a host"},
        {"PhotoHost=ftp://pictures.test", "PhotoHost \"ftp://pictures.test\": expected an http"},
        {"BlogHost=localhost:8080", "BlogHost \"localhost:8080\""},
        {"MakerPage=http://", "MakerPage \"http://\""},
        {"Jobs=500", "Jobs \"500\": expected a whole number from 1 to 64"},
        {"Jobs=1e3", "Jobs \"1e3\": expected a whole number from 1 to 64"},
        {"Jobs=8 ; downloads at once", "Jobs \"8 ; downloads at once\""},
        {"Retries=-1", "Retries \"-1\": expected a whole number from 0 to 20"},
        {"Timeout=0", "Timeout \"0\": expected a number of seconds above 0, at most 3600"},
        {"Timeout=inf", "Timeout \"inf\""},
        {"Timeout=nan", "Timeout \"nan\""},
        {"RetryDelay=0x10", "RetryDelay \"0x10\": expected a number of seconds from 0 to 60"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("korvelin.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const LoadedSettings loaded = loadFrom(dir, QByteArray("[Korvelin]\n") + c.line + '\n');
        // Stops here unless there is exactly one error, as errors[0] is read next.
        ASSERT_EQ(loaded.errors.size(), 1) << loaded.errors.join(u'\n').toStdString();
        EXPECT_TRUE(loaded.errors[0].startsWith(file)) << loaded.errors[0].toStdString();
        EXPECT_TRUE(loaded.errors[0].contains(QString::fromUtf8(c.expected)))
            << loaded.errors[0].toStdString();
        // The key is the text before the first "=". It must be one the table knows, since the
        // result is dereferenced.
        const SettingRow& row = *settingRow(QString::fromLatin1(c.line).section(u'=', 0, 0));
        EXPECT_EQ(valueText(row, loaded.settings), valueText(row, Settings()));
    }

    // One warning is expected for two odd lines: "Job" is reported, while a key in another section
    // is passed over silently.
    const LoadedSettings unknown = loadFrom(dir, "[Korvelin]\nJob=4\n[Other]\nAnything=1\n");
    EXPECT_TRUE(unknown.ok());
    EXPECT_EQ(unknown.warnings,
              QStringList{file + QStringLiteral(" line 2: unknown key \"Job\" ignored")});
}

// A yes/no key reads "1" as yes and "0" as no, as a whole number from 0 to 1 ("01", "+1");
// anything else is refused and keeps the default; it is written back as "1" or "0".
TEST(Settings, YesNoKeysReadZeroAndOneOnly) {
    // Blanks around a value are ignored and "-0" counts as 0, so it reads as no. "1.0" is refused
    // although it equals 1, because it is not written as a whole number.
    struct Case {
        const char* value;
        std::optional<bool> read;  // nothing: refused
    } cases[] = {
        {"1", true},           {"0", false},          {" 1 ", true},          {"01", true},
        {"+1", true},          {"-0", false},         {"2", std::nullopt},    {"-1", std::nullopt},
        {"1.0", std::nullopt}, {"yes", std::nullopt}, {"true", std::nullopt},
    };
    // The member pointer reads the field directly, not through the table, so a row tied to the
    // wrong field shows up.
    const struct {
        const char* key;
        bool Settings::*field;
    } keys[] = {{"MakerVisit", &Settings::makerVisit},
                {"ArticlePictures", &Settings::articlePictures},
                {"Warc", &Settings::warc},
                {"Wacz", &Settings::wacz}};
    QTemporaryDir dir;
    for (const auto& key : keys) {
        const SettingRow& row = *settingRow(QString::fromLatin1(key.key));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(key.key) + '=' + c.value);
            const LoadedSettings loaded =
                loadFrom(dir, QByteArray("[Korvelin]\n") + key.key + '=' + c.value + '\n');
            const bool read = loaded.settings.*key.field;
            if (c.read) {
                EXPECT_TRUE(loaded.ok()) << loaded.errors.join(u'\n').toStdString();
                EXPECT_EQ(read, *c.read);
                EXPECT_EQ(valueText(row, loaded.settings), *c.read ? u"1" : u"0");
            } else {
                ASSERT_EQ(loaded.errors.size(), 1);
                EXPECT_TRUE(loaded.errors[0].endsWith(
                    QStringLiteral(" \"%1\": expected a whole number from 0 to 1")
                        .arg(QLatin1String(c.value))))
                    << loaded.errors[0].toStdString();
                // Refused values must leave each key at its own default, which is yes for
                // MakerVisit and no for the other three.
                EXPECT_EQ(read, Settings().*key.field);
            }
        }
    }
    EXPECT_TRUE(Settings().makerVisit);
    EXPECT_FALSE(Settings().articlePictures || Settings().warc || Settings().wacz);
}

// Runs each default text of the table through the same assign a value must pass, so a default
// outside its key's range fails here. Each row gets a fresh Settings, so no row depends on
// another.
TEST(Settings, EveryDefaultIsInItsOwnRange) {
    for (const SettingRow& row : settingRows()) {
        Settings s;
        EXPECT_TRUE(assign(row, QString::fromLatin1(row.defaultValue), s)) << row.key;
    }
}

// The README's example, pasted as it stands, loads without a complaint, shows every key the
// program reads and gives the defaults.
TEST(Settings, TheReadmeExampleWorksAsItStands) {
    const QByteArray example = readmeExample();
    // An empty text would only show up below as a list of missing keys; this names the cause
    // first.
    ASSERT_FALSE(example.isEmpty()) << "no ```ini block under the README's settings heading";
    QTemporaryDir dir;
    const LoadedSettings loaded = loadFrom(dir, example);
    EXPECT_TRUE(loaded.errors.isEmpty()) << loaded.errors.join(u'\n').toStdString();
    EXPECT_TRUE(loaded.warnings.isEmpty()) << loaded.warnings.join(u'\n').toStdString();
    for (const SettingRow& row : settingRows()) {
        // The line end before the key makes it count only at the start of a line, so a key that is
        // commented out is not found. The case must match the table's.
        EXPECT_TRUE(example.contains(QByteArray("\n") + row.key + '=')) << row.key;
        // A default changed in the program has to be changed in the README too, or this fails.
        EXPECT_EQ(valueText(row, loaded.settings), valueText(row, Settings())) << row.key;
    }
}
