// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "BlogList.h"
#include "Shard.h"
#include "config/Settings.h"
#include "config/SettingsTable.h"

namespace korvelin::cli {

enum class Command { Backup, Album, Verify };

enum ExitCode { kCompleted = 0, kFailed = 1, kUsage = 2 };

// What to print and the exit status, when there is nothing to run: help, version, bad usage.
struct Exit {
    int code;
    QString out;
    QString err;
};

// A command to run, with every flag already checked.
struct Request {
    Command command;
    QString user;            // the first blog's, trimmed, not refused: verify's one user
    QList<BlogInput> given;  // every blog as given, in order
    QList<BlogInput> blogs;  // backup, album: each once, in the order given, in the shard
    QStringList notices;     // inputs dropped as the same blog given again
    std::optional<Shard> shard;
    qsizetype listed = 0;  // blogs given, before the shard took its share
    QString dir;           // absolute; may not exist yet
    QString configFile;    // --config: absolute, or empty
    bool quiet = false;
    bool verbose = false;
    bool refresh = false;       // album: download pictures that are there already
    bool withPictures = false;  // backup, verify: keep the pictures inside articles
    bool warc = false;          // backup, album: keep every transfer in a web archive file
    bool wacz = false;          // backup, album: that and its WACZ package
    bool repair = false;        // verify: fetch again what is missing
    struct Flag {
        const SettingRow* row;
        QString value;
    };
    QList<Flag> settingFlags;  // in the order given; later ones win

    // The settings files from the weakest to the strongest: the user's file, korvelin.ini in
    // dir, the --config file (which must exist).
    QList<SettingsFile> settingsFiles() const;
    // Sets the flags' values over settings read from the files.
    void applyTo(Settings& settings) const;
    // Takes each blog given once into `blogs`, and of them those in the shard, once the blog
    // host of a blog given by its user name alone is known; a usage error when two given blogs
    // share one user name on two hosts.
    std::optional<Exit> settleBlogs(const QString& blogHost);
};

// Reads the arguments (the program name first). Every usage error is an Exit with status 2,
// a one-line message and the hint to ask for --help, and nothing for stdout.
std::variant<Request, Exit> parseCommandLine(const QStringList& arguments);

}  // namespace korvelin::cli
