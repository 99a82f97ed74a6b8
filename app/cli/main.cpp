// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-cli: the backup, album and verify commands for scripts, tests and the benchmark.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "CommandLine.h"
#include "ConsoleSink.h"
#include "Fleet.h"
#include "Signals.h"
#include "Terminal.h"
#include "Translations.h"
#include "VerifyCommand.h"
#include "album/AlbumRun.h"
#include "archive/BackupFolder.h"
#include "backup/BackupRun.h"
#include "config/Settings.h"
#include "config/SettingsTable.h"
#include "run/Run.h"
#include "util/OneLine.h"
#include "util/ProcessMemory.h"

using namespace korvelin;
using namespace korvelin::cli;

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Cli)
};

void print(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// A message quoting a folder or a file given shows its control characters escaped.
void complain(const QString& message) {
    print(stderr, QStringLiteral("korvelin-cli: %1\n").arg(escapedControls(message)));
}

// Creates the folder and its parents when missing, as wget -P does.
Outcome makeFolderTree(const QString& dir) {
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(dir).toStdString(), error);
    if (error)
        return Failure{Text::tr("cannot create folder %1: %2")
                           .arg(dir, QString::fromLocal8Bit(error.message()))};
    return Done{};
}

void describe(const Request& request, const Settings& settings) {
    QStringList values;
    for (const SettingRow& row : settingRows())
        if (!row.windowOnly)
            values << QStringLiteral("%1=%2").arg(QLatin1String(row.key), valueText(row, settings));
    complain(QStringLiteral("folder %1").arg(request.dir));
    complain(QStringLiteral("settings %1").arg(values.join(QStringLiteral(", "))));
}

}  // namespace

int main(int argc, char** argv) {
    tuneProcess();
    StopSignals stopSignals;  // before any other thread starts
    // A file-size limit makes writes fail with "File too large" instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader of stdout that goes away (`| head`) must not kill the run before its bookkeeping.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvelin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVELIN_VERSION));
    loadTranslations();

    const auto parsed = parseCommandLine(app.arguments());
    if (const Exit* exit = std::get_if<Exit>(&parsed)) {
        print(stdout, exit->out);
        print(stderr, exit->err);
        return exit->code;
    }
    Request request = std::get<Request>(parsed);

    const LoadedSettings loaded = Settings::load(request.settingsFiles());
    for (const QString& warning : loaded.warnings) complain(Text::tr("warning: %1").arg(warning));
    for (const QString& error : loaded.errors) complain(error);
    if (!loaded.ok()) return kUsage;
    Settings settings = loaded.settings;
    request.applyTo(settings);
    if (const std::optional<Exit> refused = request.settleBlogs(settings.blogHost)) {
        print(stderr, refused->err);
        return refused->code;
    }
    for (const QString& notice : request.notices) complain(notice);
    // verify's one blog may be given by its address as well.
    if (request.command == Command::Verify && !request.blogs.isEmpty() &&
        !request.blogs.first().host.isEmpty())
        settings.blogHost = request.blogs.first().host;
    if (request.verbose) describe(request, settings);
    if (request.command != Command::Verify && request.blogs.isEmpty()) {
        complain(Text::tr("no blog of the %1 given falls in shard %2/%3")
                     .arg(request.listed)
                     .arg(request.shard->index)
                     .arg(request.shard->count));
        return kCompleted;
    }

    // verify only reads; a repair makes the user's folders it writes into.
    if (request.command == Command::Verify) {
        ConsoleSink sink(stdout, stderr,
                         request.repair ? terminalControls(STDERR_FILENO) : std::nullopt,
                         Text::tr("pages"), {request.quiet, request.verbose});
        return runVerify(request, settings, sink, stopSignals, stdout, stderr);
    }
    if (auto made = makeFolderTree(request.dir); !made) {
        complain(made.error().reason());
        return kFailed;
    }
    ConsoleSink sink(
        stdout, stderr, terminalControls(STDERR_FILENO),
        request.command == Command::Backup ? Text::tr("articles") : Text::tr("pictures"),
        {request.quiet, request.verbose});
    return runFleet(std::move(request), settings, sink, stopSignals, stderr);
}
