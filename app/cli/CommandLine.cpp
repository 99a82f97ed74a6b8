#include "CommandLine.h"

#include <QCommandLineParser>
#include <QDir>

#include "run/UserName.h"

namespace korvelin::cli {

namespace {

constexpr char kProgram[] = "korvelin-cli";

Exit usageError(const QString& message) {
    return {kUsage,
            {},
            QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(QLatin1String(kProgram), message)};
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
    return QStringLiteral(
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
        "starting with \">\") and the closing summary go to stderr. Settings come from\n"
        "DIR/korvelin.ini; a flag wins over the file.\n\n"
        "Exit status: 0 completed (verify: the backup is whole), 1 something failed\n"
        "or is missing, 2 bad usage, a refused user name or a bad value in\n"
        "korvelin.ini, 130 or 143 stopped by SIGINT or SIGTERM.");
}

}  // namespace

void Request::applyTo(Settings& settings) const {
    for (const Flag& flag : settingFlags) (void)assign(*flag.row, flag.value, settings);
    if (withPictures) settings.articlePictures = 1;
}

std::variant<Request, Exit> parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    const QCommandLineOption quiet(
        {QStringLiteral("q"), QStringLiteral("quiet")},
        QStringLiteral("Print only failures and the summary; no status line."));
    const QCommandLineOption verbose(
        {QStringLiteral("v"), QStringLiteral("verbose")},
        QStringLiteral("Also print each request and retry, and the settings in effect."));
    const QCommandLineOption dir(
        QStringLiteral("dir"),
        QStringLiteral("Folder for config.ini, korvelin.ini and the user folders, created when "
                       "missing (default: the current folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption refresh(
        QStringLiteral("refresh"),
        QStringLiteral("album: download every picture again, even those already there."));
    const QCommandLineOption withPictures(
        QStringLiteral("with-pictures"),
        QStringLiteral("backup: keep the pictures inside articles in DIR/USER/html/pictures "
                       "(the ArticlePictures setting); verify: expect them there."));
    const QCommandLineOption repair(
        QStringLiteral("repair"),
        QStringLiteral("verify: fetch again what is missing or incomplete, then check again."));
    parser.addOptions({version, quiet, verbose, dir, refresh, withPictures, repair});
    QList<QPair<const SettingRow*, QCommandLineOption>> settingOptions;
    for (const SettingRow& row : settingRows()) {
        if (!row.flag) continue;
        const QString range = rangeText(row);
        QCommandLineOption option(QString::fromLatin1(row.flag),
                                  QStringLiteral("%1 (%2default %3).")
                                      .arg(QLatin1String(row.help),
                                           range.isEmpty() ? range : range + QStringLiteral("; "),
                                           QLatin1String(row.defaultValue)),
                                  valueName(row.kind));
        parser.addOption(option);
        settingOptions.append({&row, option});
    }
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("backup, album or verify"));
    parser.addPositionalArgument(QStringLiteral("user"), QStringLiteral("the blog's user name"));

    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) return Exit{kCompleted, parser.helpText(), {}};
    if (parser.isSet(version))
        return Exit{kCompleted,
                    QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram),
                                                  QStringLiteral(KORVELIN_VERSION)),
                    {}};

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
    if (args.isEmpty())
        return usageError(QStringLiteral("missing command (backup, album or verify)"));
    if (args[0] == u"backup")
        request.command = Command::Backup;
    else if (args[0] == u"album")
        request.command = Command::Album;
    else if (args[0] == u"verify")
        request.command = Command::Verify;
    else
        return usageError(
            QStringLiteral("unknown command \"%1\" (backup, album or verify)").arg(args[0]));
    if (args.size() < 2) return usageError(QStringLiteral("%1: missing user name").arg(args[0]));
    if (args.size() > 2)
        return usageError(QStringLiteral("unexpected argument \"%1\"").arg(args[2]));
    if (parser.isSet(refresh) && request.command != Command::Album)
        return usageError(QStringLiteral("--refresh is an album option"));
    request.refresh = parser.isSet(refresh);
    if (parser.isSet(withPictures) && request.command == Command::Album)
        return usageError(QStringLiteral("--with-pictures is a backup and verify option"));
    request.withPictures = parser.isSet(withPictures);
    if (parser.isSet(repair) && request.command != Command::Verify)
        return usageError(QStringLiteral("--repair is a verify option"));
    request.repair = parser.isSet(repair);
    if (request.command == Command::Verify && !request.repair) {
        // verify alone fetches nothing: only a repair, which runs like a backup, takes the
        // settings of fetching.
        for (const Request::Flag& flag : request.settingFlags)
            if (flag.row->kind != SettingKind::Host)
                return usageError(
                    QStringLiteral("--%1 is a backup, album and verify --repair option")
                        .arg(QLatin1String(flag.row->flag)));
    }
    request.user = trimUserName(args[1]);
    if (request.user.isEmpty())
        return usageError(QStringLiteral("%1: the user name is empty").arg(args[0]));
    // The refusal is the same notice the window shows.
    if (auto refusal = refusalOf(request.user)) return Exit{kUsage, {}, *refusal + u'\n'};

    request.dir = QDir(parser.isSet(dir) ? parser.value(dir) : QDir::currentPath()).absolutePath();
    request.quiet = parser.isSet(quiet);
    request.verbose = parser.isSet(verbose);
    return request;
}

}  // namespace korvelin::cli
