// korvelin-cli: the backup and album commands for scripts, tests and the benchmark.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <memory>

#include "ConsoleSink.h"
#include "Signals.h"
#include "album/AlbumRun.h"
#include "backup/BackupRun.h"
#include "config/Settings.h"
#include "run/Run.h"
#include "run/UserName.h"

using namespace korvelin;

namespace {

enum Exit { kCompleted = 0, kFailed = 1, kUsage = 2 };

int usageError(const QString& message) {
    std::fprintf(stderr, "korvelin-cli: %s\nTry 'korvelin-cli --help'.\n", qUtf8Printable(message));
    return kUsage;
}

// Prepares and runs one command; a run that cannot start is a failure like any other.
int execute(Run& run, RunSink& sink) {
    if (auto prepared = run.prepare(); !prepared) {
        sink.log(prepared.error().reason());
        return kFailed;
    }
    run.execute();
    return run.summary().complete ? kCompleted : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    StopSignals stopSignals;  // before any other thread starts
    // A file-size limit makes writes fail with "File too large" instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvelin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVELIN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Backs up a blog of the blog service, or downloads its default photo album.\n\n"
        "  backup USER   save every new article into DIR/USER/html and add a dated index\n"
        "                page DIR/USER/USER.html; DIR/config.ini remembers where to resume\n"
        "  album USER    download every picture of the default album into DIR/USER/pic\n\n"
        "Exit status: 0 completed, 1 something failed, 2 bad usage or refused user name."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("backup or album"));
    parser.addPositionalArgument(QStringLiteral("user"), QStringLiteral("the blog's user name"));
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("Folder for config.ini, korvelin.ini and the user "
                                                "folders (default: the current folder)."),
                                 QStringLiteral("dir"));
    const QCommandLineOption blogHost(
        QStringLiteral("blog-host"), QStringLiteral("Blog service address, e.g. http://host:port."),
        QStringLiteral("url"));
    const QCommandLineOption photoHost(QStringLiteral("photo-host"),
                                       QStringLiteral("Photo service address."),
                                       QStringLiteral("url"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Downloads at once, 1 to 64 (default 8)."),
                                  QStringLiteral("n"));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Seconds to wait for a connection or for data (default 30)."),
        QStringLiteral("seconds"));
    const QCommandLineOption retries(
        QStringLiteral("retries"),
        QStringLiteral("Further tries after a transient failure, 0 to 20 (default 3; 0: none)."),
        QStringLiteral("n"));
    parser.addOptions({dir, blogHost, photoHost, jobs, timeout, retries});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 2) return usageError(QStringLiteral("expected a command and a user name"));
    const QString command = args[0];
    if (command != u"backup" && command != u"album")
        return usageError(QStringLiteral("unknown command '%1'").arg(command));

    const QString appDir =
        QDir(parser.isSet(dir) ? parser.value(dir) : QDir::currentPath()).absolutePath();
    Settings settings = Settings::load(appDir);
    if (parser.isSet(blogHost)) settings.blogHost = parser.value(blogHost);
    if (parser.isSet(photoHost)) settings.photoHost = parser.value(photoHost);
    if (parser.isSet(jobs)) {
        bool ok = false;
        settings.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || settings.jobs < Settings::kMinJobs || settings.jobs > Settings::kMaxJobs)
            return usageError(QStringLiteral("--jobs takes a number from 1 to 64"));
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        settings.timeoutSeconds = parser.value(timeout).toDouble(&ok);
        if (!ok || !(settings.timeoutSeconds > 0))
            return usageError(QStringLiteral("--timeout takes a positive number of seconds"));
    }
    if (parser.isSet(retries)) {
        bool ok = false;
        settings.retries = parser.value(retries).toInt(&ok);
        if (!ok || settings.retries < 0 || settings.retries > 20)
            return usageError(QStringLiteral("--retries takes a number from 0 to 20"));
    }
    settings.normalize();

    const QString user = trimUserName(args[1]);
    if (user.isEmpty()) return usageError(QStringLiteral("the user name is empty"));
    if (auto refusal = refusalOf(user)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*refusal));
        return kUsage;
    }
    if (!QDir(appDir).exists()) return usageError(QStringLiteral("no folder %1").arg(appDir));

    ConsoleSink sink;
    std::unique_ptr<Run> run;
    if (command == u"backup")
        run = std::make_unique<BackupRun>(appDir, user, settings, sink);
    else
        run = std::make_unique<AlbumRun>(appDir, user, settings, sink);
    stopSignals.onStop([&run] { run->cancel(); });
    const int status = execute(*run, sink);
    stopSignals.onStop({});
    return stopSignals.received() != 0 ? 128 + stopSignals.received() : status;
}
