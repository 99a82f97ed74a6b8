// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace korvelin {

struct LoadedSettings;

// A settings file to read; one the user named must exist, the others may be missing.
struct SettingsFile {
    QString path;
    bool required = false;
};

// Where the service lives and how hard to use it. Every field has a row in the settings table
// (config/SettingsTable.cpp), which gives its key in korvelin.ini, its korvelin-cli flag, its
// default and its range; a new setting is a field here and a row there.
struct Settings {
    QString blogHost;               // scheme and host, no slash
    QString photoHost;              // scheme and host, no slash
    QString makerPage;              // the page the window visits once at start-up
    bool makerVisit{};              // the window visits makerPage once at start-up
    QString feedbackPage;           // shown in the window's notes
    QString backupFolder;           // the window's runs' folder, absolute; empty: its own folder
    int jobs{};                     // downloads at once, across every blog of a run
    double maxRate{};               // requests per second to one host; 0: no limit
    QString userAgent;              // sent with every request
    double timeoutSeconds{};        // connect time-out, and longest silence during a transfer
    int retries{};                  // further tries after a transient failure
    double retryDelaySeconds{};     // first wait between tries; doubles each time
    double retryAfterCapSeconds{};  // longest Retry-After honoured
    // Limits on one transfer, so that no answer can hold a run or fill its memory.
    double maxTimeSeconds{};   // longest whole transfer, however steadily bytes come
    qint64 maxPageBytes{};     // longest page body; a larger one is a failure
    qint64 maxPictureBytes{};  // longest picture; pictures stream to their file
    // Yes/no settings, "1" and "0" in korvelin.ini.
    // A backup keeps the pictures an article shows in html/pictures and points its page at
    // them; without it, article pages hold the service's body as it is.
    bool articlePictures{};
    // A backup or album run keeps every transfer it makes in a web archive file, {user}/warc.
    bool warc{};
    // Each such run also packages its web archive as a WACZ file beside it; implies warc.
    bool wacz{};
    // The walk over the list pages.
    double refusalTimeoutSeconds{};  // a run whose requests all fail this long gives up
    int listLookahead{};             // list pages in flight ahead of the walk; 1: none
    int listPageSize{};              // links on a full list page of the service; 0: not known
    int maxListPages{};              // a list longer than this is no list: the run fails
    int maxArticles{};               // more addresses than this in one run: the run fails

    static constexpr qint64 kMiB = 1024 * 1024;
    // The agent the service expects: UserAgent's default.
    static constexpr char kServiceUserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";

    // Every field at its default from the table.
    Settings();

    static QString fileName() { return QStringLiteral("korvelin.ini"); }
    // The user's own settings: korvelin/korvelin.ini in $XDG_CONFIG_HOME (~/.config).
    static QString userFile();
    // Reads section [Korvelin] of korvelin.ini in dir; a missing file or key keeps the default.
    [[nodiscard]] static LoadedSettings load(const QString& dir);
    // Reads the files from the weakest to the strongest: a key set in a later file wins over
    // the same key in an earlier one, and a key set in none keeps its default.
    [[nodiscard]] static LoadedSettings load(const QList<SettingsFile>& files);
};

struct LoadedSettings {
    Settings settings;     // a refused value keeps its default
    QStringList warnings;  // keys the table does not know, each naming the file and line
    QStringList errors;    // values refused or a file that cannot be read, naming file, key, value

    bool ok() const { return errors.isEmpty(); }
};

}  // namespace korvelin
