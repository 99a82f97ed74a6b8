// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "About.h"
#include "SettingsHelp.h"
#include "run/UserName.h"

namespace korvelin::cli {

namespace {

constexpr char kProgram[] = "korvelin-cli";

struct Text {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

Exit usageError(const QString& message) {
    return {kUsage,
            {},
            QStringLiteral("%1: %2\n").arg(QLatin1String(kProgram), message) +
                Text::tr("Try '%1 --help'.").arg(QLatin1String(kProgram)) + u'\n'};
}

QString valueName(SettingKind kind) {
    switch (kind) {
        case SettingKind::Host:
        case SettingKind::Page:
            return QStringLiteral("url");
        case SettingKind::Integer:
            return QStringLiteral("n");
        case SettingKind::Seconds:
            return QStringLiteral("seconds");
        case SettingKind::MiB:
            return QStringLiteral("MiB");
    }
    return {};
}

QString description() {
    return Text::tr(
        "Backs up a blog of the blog service, or downloads its default photo album.\n\n"
        "  backup USER   save every new article into DIR/USER/html and add a dated\n"
        "                document to DIR/USER/USER.html; DIR/config.ini remembers where\n"
        "                the next backup stops; DIR/USER/\"contents page.html\" lists every\n"
        "                article saved (--with-pictures: keep the pictures inside\n"
        "                articles too)\n"
        "  album USER    download the default album's pictures into DIR/USER/pic;\n"
        "                pictures already there are kept (--refresh: download again)\n"
        "  verify USER   check without a request that the backup in DIR/USER is whole:\n"
        "                one line per problem; --repair fetches again what is missing\n"
        "                (only --blog-host and --photo-host apply)\n\n"
        "stdout gets one line per saved article or picture; failures, notices (lines\n"
        "starting with \">\") and the closing summary go to stderr.\n\n"
        "Settings: a key takes its value from the first of these that sets it: the\n"
        "flags, the file given with --config, korvelin.ini in DIR, the user's file\n"
        "$XDG_CONFIG_HOME/korvelin/korvelin.ini (~/.config/korvelin/korvelin.ini when\n"
        "XDG_CONFIG_HOME is unset), the built-in defaults.\n\n"
        "Exit status: 0 completed (verify: the backup is whole), 1 something failed\n"
        "or is missing, 2 bad usage, a refused user name, a bad value in a settings\n"
        "file or two folders of the user that differ only in case, 130 or 143\n"
        "stopped by SIGINT or SIGTERM.");
}

// The parser's own error text is Qt's; say the same in this program's words. Only an unknown
// option, a missing value and a value given to a switch make the parser fail.
QString parseError(const QCommandLineParser& parser, const QStringList& arguments,
                   const QList<QCommandLineOption>& options) {
    const auto dashed = [](const QString& name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return Text::tr("unknown option %1").arg(dashed(unknown.first()));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--") break;
        if (!argument.startsWith(u"--")) continue;
        const QString name = argument.mid(2).section(u'=', 0, 0);
        for (const QCommandLineOption& option : options) {
            if (!option.names().contains(name)) continue;
            const bool takesValue = !option.valueName().isEmpty();
            if (takesValue && !argument.contains(u'=') && i + 1 == arguments.size())
                return Text::tr("missing value after %1").arg(dashed(name));
            if (!takesValue && argument.contains(u'='))
                return Text::tr("%1 takes no value").arg(dashed(name));
        }
    }
    return parser.errorText();
}

}  // namespace

QList<SettingsFile> Request::settingsFiles() const {
    QList<SettingsFile> files = {{Settings::userFile()},
                                 {QDir(dir).filePath(Settings::fileName())}};
    if (!configFile.isEmpty()) files.append({configFile, true});
    return files;
}

void Request::applyTo(Settings& settings) const {
    for (const Flag& flag : settingFlags) (void)assign(*flag.row, flag.value, settings);
    if (withPictures) settings.articlePictures = 1;
    if (warc) settings.warc = 1;
    if (wacz) settings.wacz = settings.warc = 1;
}

std::variant<Request, Exit> parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    // Not addHelpOption(): its --help-all and -? are Qt's, not this program's.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  Text::tr("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     Text::tr("Print the version and the license, and exit."));
    const QCommandLineOption quiet(
        {QStringLiteral("q"), QStringLiteral("quiet")},
        Text::tr("Print only failures and the summary; no status line."));
    const QCommandLineOption verbose(
        {QStringLiteral("v"), QStringLiteral("verbose")},
        Text::tr("Also print each request with its status and time, each retry, and the "
                 "settings in effect."));
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 Text::tr("Folder for config.ini, korvelin.ini and the user "
                                          "folders, created when missing (default: the current "
                                          "folder)."),
                                 QStringLiteral("dir"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        Text::tr("Settings file read over DIR/korvelin.ini and the user's file; it must exist."),
        QStringLiteral("file"));
    const QCommandLineOption refresh(
        QStringLiteral("refresh"),
        Text::tr("album: download every picture again, even those already there."));
    const QCommandLineOption withPictures(
        QStringLiteral("with-pictures"),
        Text::tr("backup: keep the pictures inside articles in DIR/USER/html/pictures (the "
                 "ArticlePictures setting); verify: expect them there."));
    const QCommandLineOption warc(
        QStringLiteral("warc"),
        Text::tr("backup, album: keep every request and answer in a web archive file, "
                 "DIR/USER/warc/USER-{start time}.warc.gz (the Warc setting)."));
    const QCommandLineOption wacz(
        QStringLiteral("wacz"),
        Text::tr("backup, album: --warc, and the archive packaged beside it as "
                 "DIR/USER/warc/USER-{start time}.wacz, a file replay tools open as it is (the "
                 "Wacz setting)."));
    const QCommandLineOption repair(
        QStringLiteral("repair"),
        Text::tr("verify: fetch again what is missing or incomplete, then check again."));
    QList<QCommandLineOption> options = {help,    version,      quiet, verbose, dir,   config,
                                         refresh, withPictures, warc,  wacz,    repair};
    QList<QPair<const SettingRow*, QCommandLineOption>> settingOptions;
    for (const SettingRow& row : settingRows()) {
        if (!row.flag) continue;
        QCommandLineOption option(QString::fromLatin1(row.flag), settingHelp(row),
                                  valueName(row.kind));
        options.append(option);
        settingOptions.append({&row, option});
    }
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("command"), Text::tr("backup, album or verify"));
    parser.addPositionalArgument(QStringLiteral("user"), Text::tr("the blog's user name"));

    if (!parser.parse(arguments)) return usageError(parseError(parser, arguments, options));
    if (parser.isSet(help)) {
        // The usage line names the program, not the path it was started by.
        QString text = parser.helpText() + u'\n' + settingKeysHelp(SettingsAudience::Cli);
        if (!arguments.isEmpty()) {
            const qsizetype at = text.indexOf(arguments.first());
            if (at >= 0 && at < text.indexOf(u'\n'))
                text.replace(at, arguments.first().size(), QLatin1String(kProgram));
        }
        return Exit{kCompleted, text, {}};
    }
    if (parser.isSet(version)) return Exit{kCompleted, versionText(QLatin1String(kProgram)), {}};

    Request request;
    for (const auto& [row, option] : settingOptions) {
        // Every occurrence is checked; the last one counts.
        for (const QString& value : parser.values(option)) {
            Settings scratch;
            if (auto set = assign(*row, value, scratch); !set)
                return usageError(QStringLiteral("--%1 \"%2\": %3")
                                      .arg(QLatin1String(row->flag), value, set.error().reason()));
            request.settingFlags.append({row, value});
        }
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) return usageError(Text::tr("missing command (backup, album or verify)"));
    if (args[0] == u"backup")
        request.command = Command::Backup;
    else if (args[0] == u"album")
        request.command = Command::Album;
    else if (args[0] == u"verify")
        request.command = Command::Verify;
    else
        return usageError(
            Text::tr("unknown command \"%1\" (backup, album or verify)").arg(args[0]));
    if (args.size() < 2) return usageError(Text::tr("%1: missing user name").arg(args[0]));
    if (args.size() > 2) return usageError(Text::tr("unexpected argument \"%1\"").arg(args[2]));
    if (parser.isSet(refresh) && request.command != Command::Album)
        return usageError(Text::tr("--refresh is an album option"));
    request.refresh = parser.isSet(refresh);
    if (parser.isSet(withPictures) && request.command == Command::Album)
        return usageError(Text::tr("--with-pictures is a backup and verify option"));
    request.withPictures = parser.isSet(withPictures);
    if (parser.isSet(warc) && request.command == Command::Verify)
        return usageError(Text::tr("--warc is a backup and album option"));
    request.warc = parser.isSet(warc);
    if (parser.isSet(wacz) && request.command == Command::Verify)
        return usageError(Text::tr("--wacz is a backup and album option"));
    request.wacz = parser.isSet(wacz);
    if (parser.isSet(repair) && request.command != Command::Verify)
        return usageError(Text::tr("--repair is a verify option"));
    request.repair = parser.isSet(repair);
    if (request.command == Command::Verify && !request.repair) {
        // verify alone fetches nothing: only a repair, which runs like a backup, takes the
        // settings of fetching.
        for (const Request::Flag& flag : request.settingFlags)
            if (flag.row->kind != SettingKind::Host)
                return usageError(Text::tr("--%1 is a backup, album and verify --repair option")
                                      .arg(QLatin1String(flag.row->flag)));
    }
    request.user = trimUserName(args[1]);
    if (request.user.isEmpty())
        return usageError(Text::tr("%1: the user name is empty").arg(args[0]));
    // The refusal is the same notice the window shows.
    if (auto refusal = refusalOf(request.user)) return Exit{kUsage, {}, *refusal + u'\n'};

    request.dir = QDir(parser.isSet(dir) ? parser.value(dir) : QDir::currentPath()).absolutePath();
    if (parser.isSet(config))
        request.configFile = QFileInfo(parser.value(config)).absoluteFilePath();
    request.quiet = parser.isSet(quiet);
    request.verbose = parser.isSet(verbose);
    return request;
}

}  // namespace korvelin::cli
