// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "About.h"
#include "SettingsHelp.h"
#include "run/UserName.h"
#include "util/OneLine.h"

namespace korvelin::cli {

namespace {

// Turns the program's arguments into either a Request to run or an Exit that holds ready text and
// a status. parseCommandLine() registers the fixed switches plus one option for each settings row
// that has a flag, then checks values, command and blogs in turn and returns at the first mistake.
// The Request it returns is not complete: flag values wait as text until applyTo() lays them over
// the settings read from files, and `blogs` stays empty until settleBlogs() is given the blog
// host. The order is therefore parse, read the files of settingsFiles(), applyTo(), then
// settleBlogs().
constexpr char kProgram[] = "korvelin-cli";

// Gives the free functions here a tr() without a QObject. Translations are looked up under the
// context name in the macro, so renaming it detaches the existing ones.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// Arguments are quoted with their control characters escaped: the message stays one line.
Exit usageError(const QString& message) {
    // Both values go into one arg() call, so a "%1" typed by the user and quoted in the message is
    // not taken for a placeholder.
    return {kUsage,
            {},
            QStringLiteral("%1: %2\n").arg(QLatin1String(kProgram), escapedControls(message)) +
                Text::tr("Try '%1 --help'.").arg(QLatin1String(kProgram)) + u'\n'};
}

// Names the value in the help, as in "--flag <seconds>". The name must not be empty: Qt treats an
// option without a value name as a switch, and parseError() tells the two apart the same way.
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
        case SettingKind::Rate:
            return QStringLiteral("n");
        case SettingKind::Text:
            return QStringLiteral("text");
        case SettingKind::Folder:
            return QStringLiteral("folder");
    }
    // Reached only by a kind without a case above. Its option would then refuse a value, so a new
    // kind needs its own case.
    return {};
}

// The order of settings stated here is carried out by settingsFiles() and applyTo(), and the
// limits on options by the checks in parseCommandLine(); a change there has to be made in this
// text too.
QString description() {
    return Text::tr(
        "Backs up blogs of the blog service, or downloads their default photo albums.\n\n"
        "  backup USER...  save every new article into DIR/USER/html and add a dated\n"
        "                  document to DIR/USER/USER.html; DIR/config.ini remembers\n"
        "                  where the next backup stops; DIR/USER/\"contents page.html\"\n"
        "                  lists every article saved (--with-pictures: keep the\n"
        "                  pictures inside articles too)\n"
        "  album USER...   download the default album's pictures into DIR/USER/pic;\n"
        "                  pictures already there are kept (--refresh: download again)\n"
        "  verify USER     check without a request that the backup in DIR/USER is\n"
        "                  whole: one line per problem; --repair fetches again what is\n"
        "                  missing (only --blog-host and --photo-host apply)\n\n"
        "A USER may also be the blog's address, http://HOST/USER or any page under it:\n"
        "the blog host is then HOST, which must be the --blog-host when that is given.\n"
        "backup and album take any number of blogs, from the arguments and from\n"
        "--input-file; the same user in any case counts once. Each blog is saved and\n"
        "committed on its own, one failing stops none of the others, and --jobs and\n"
        "--max-rate hold for all of them together. A table of the blogs (user, saved,\n"
        "failed, verdict) ends a run of more than one.\n\n"
        "stdout gets one line per saved article or picture; failures, notices (lines\n"
        "starting with \">\") and the closing summary go to stderr.\n\n"
        "Settings: a key takes its value from the first of these that sets it: the\n"
        "flags, the file given with --config, korvelin.ini in DIR, the user's file\n"
        "$XDG_CONFIG_HOME/korvelin/korvelin.ini (~/.config/korvelin/korvelin.ini when\n"
        "XDG_CONFIG_HOME is unset), the built-in defaults.\n\n"
        "Exit status: 0 completed (every blog; verify: the backup is whole), 1 something\n"
        "failed or is missing (in any blog), 2 bad usage, a refused user name or\n"
        "address, a bad value in a settings file or two folders of a user that differ\n"
        "only in case, 130 or 143 stopped by SIGINT or SIGTERM.");
}

// The parser's own error text is Qt's; say the same in this program's words. Only an unknown
// option, a missing value and a value given to a switch make the parser fail.
QString parseError(const QCommandLineParser& parser, const QStringList& arguments,
                   const QList<QCommandLineOption>& options) {
    // Restores the dashes that Qt strips from option names: "q" becomes "-q" and "refresh" becomes
    // "--refresh".
    const auto dashed = [](const QString& name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    // Unknown names are looked at first and only the first one is reported, to keep the message to
    // one mistake.
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return Text::tr("unknown option %1").arg(dashed(unknown.first()));
    // Qt does not say which argument was at fault, so the arguments are scanned again for it. The
    // scan starts at 1 because arguments[0] is the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Everything after a bare "--" is positional, even when it starts with dashes.
        if (argument == u"--") break;
        if (!argument.startsWith(u"--")) continue;
        // Cuts the dashes and any value: "--shard=2/3" gives "shard".
        const QString name = argument.mid(2).section(u'=', 0, 0);
        for (const QCommandLineOption& option : options) {
            if (!option.names().contains(name)) continue;
            const bool takesValue = !option.valueName().isEmpty();
            // Qt takes the next argument as the value whatever it looks like, so a value can be
            // missing only when the option comes last.
            if (takesValue && !argument.contains(u'=') && i + 1 == arguments.size())
                return Text::tr("missing value after %1").arg(dashed(name));
            if (!takesValue && argument.contains(u'='))
                return Text::tr("%1 takes no value").arg(dashed(name));
        }
    }
    // Fallback for what the scan does not match, such as a short "-i" as the last argument: it
    // does not start with two dashes, so Qt's own text is shown.
    return parser.errorText();
}

}  // namespace

// Relies on `dir` being set already. Later files override earlier ones, so the order of this list
// is the order of precedence.
QList<SettingsFile> Request::settingsFiles() const {
    QList<SettingsFile> files = {{Settings::userFile()},
                                 {QDir(dir).filePath(Settings::fileName())}};
    // The second field marks the file as required: a missing --config file is an error, while the
    // two files above may be absent.
    if (!configFile.isEmpty()) files.append({configFile, true});
    return files;
}

// Must run after the settings files are read, or their values would replace the flags. The result
// of assign() is dropped because parseCommandLine() has already put each of these values through
// it.
void Request::applyTo(Settings& settings) const {
    for (const Flag& flag : settingFlags) (void)assign(*flag.row, flag.value, settings);
    // The switches can only turn a setting on. Without the switch the value from the files stays,
    // so a file that enables pictures is not overruled by a missing flag.
    if (withPictures) settings.articlePictures = true;
    if (warc) settings.warc = true;
    // The package is made from the web archive, so --wacz turns on both even when --warc is not
    // given.
    if (wacz) settings.wacz = settings.warc = true;
}

// Help and version are answered before the command is looked at, so they work without one. Options
// that do not fit the command are refused rather than ignored.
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
    const QCommandLineOption inputFile(
        {QStringLiteral("i"), QStringLiteral("input-file")},
        Text::tr("backup, album: read users or blog addresses from the file, one a line, after "
                 "those given as arguments (\"-\": standard input); blank lines and lines "
                 "starting with # are skipped."),
        QStringLiteral("file"));
    const QCommandLineOption shard(
        QStringLiteral("shard"),
        Text::tr("backup, album: take only share K of N of the blogs (K from 1 to N), by a "
                 "stable hash of the user name: N machines given the same list, each its own "
                 "K, back up every blog once."),
        QStringLiteral("K/N"));
    // Kept as a list because parseError() needs the same options to find the faulty argument. An
    // option left out here is unknown to the parser.
    QList<QCommandLineOption> options = {help,   version,   quiet,        verbose, dir,
                                         config, refresh,   withPictures, warc,    wacz,
                                         repair, inputFile, shard};
    // Pairs each row with its option so the values can be fetched after parsing. The row pointers
    // are copied into Request::Flag, so the settings table has to outlive the request.
    QList<QPair<const SettingRow*, QCommandLineOption>> settingOptions;
    for (const SettingRow& row : settingRows()) {
        if (!row.flag) continue;
        QCommandLineOption option(QString::fromLatin1(row.flag), settingHelp(row),
                                  valueName(row.kind));
        options.append(option);
        settingOptions.append({&row, option});
    }
    parser.addOptions(options);
    // Positional arguments are declared for the help text only; Qt does not enforce them, so the
    // command and the number of users are checked by hand below.
    parser.addPositionalArgument(QStringLiteral("command"), Text::tr("backup, album or verify"));
    parser.addPositionalArgument(QStringLiteral("user"),
                                 Text::tr("the blog's user name or address; backup and album "
                                          "take any number"),
                                 QStringLiteral("user..."));

    // parse() reports failure to the caller, whereas process() would print its own message and end
    // the program.
    if (!parser.parse(arguments)) return usageError(parseError(parser, arguments, options));
    if (parser.isSet(help)) {
        // The usage line names the program, not the path it was started by.
        QString text = parser.helpText() + u'\n' + settingKeysHelp(SettingsAudience::Cli);
        if (!arguments.isEmpty()) {
            const qsizetype at = text.indexOf(arguments.first());
            // Only a match in the first line, the usage line, is replaced: "Usage:
            // /opt/bin/korvelin-cli [options]" becomes "Usage: korvelin-cli [options]". The same
            // text further down is left alone.
            if (at >= 0 && at < text.indexOf(u'\n'))
                text.replace(at, arguments.first().size(), QLatin1String(kProgram));
        }
        return Exit{kCompleted, text, {}};
    }
    if (parser.isSet(version)) return Exit{kCompleted, versionText(QLatin1String(kProgram)), {}};

    Request request;
    // Flags are collected row by row, so they end up in table order. Within one row values() keeps
    // the order given, which is what lets the last occurrence win in applyTo().
    for (const auto& [row, option] : settingOptions) {
        // Every occurrence is checked; the last one counts.
        for (const QString& value : parser.values(option)) {
            // A throwaway target: assign() serves here only to check the value. The text itself is
            // stored, to be applied once the files have been read.
            Settings scratch;
            if (auto set = assign(*row, value, scratch); !set)
                return usageError(QStringLiteral("--%1 \"%2\": %3")
                                      .arg(QLatin1String(row->flag), value, set.error().reason()));
            request.settingFlags.append({row, value});
        }
    }

    // args[0] is the command and the rest are blogs; options may stand anywhere between them.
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
    if (parser.isSet(inputFile) && request.command == Command::Verify)
        return usageError(Text::tr("--input-file is a backup and album option"));
    if (parser.isSet(shard) && request.command == Command::Verify)
        return usageError(Text::tr("--shard is a backup and album option"));
    // With --input-file the users may all come from the file, so the command may stand alone.
    // Whether the file named anyone is checked after it is read.
    if (args.size() < 2 && !parser.isSet(inputFile))
        return usageError(Text::tr("%1: missing user name").arg(args[0]));
    // verify takes exactly one user, so args[2] is the first one too many: "verify a b" is refused
    // naming "b".
    if (args.size() > 2 && request.command == Command::Verify)
        return usageError(Text::tr("unexpected argument \"%1\"").arg(args[2]));
    if (parser.isSet(shard)) {
        // When --shard is repeated, value() returns the last one. An unset result means the text
        // was not a valid share, as with "0/3".
        request.shard = parseShard(parser.value(shard));
        if (!request.shard)
            return usageError(Text::tr("--shard \"%1\": expected K/N, share K of N with K from "
                                       "1 to N (the first share is 1/N)")
                                  .arg(parser.value(shard)));
    }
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
    // Only flags are looked at here, so --dir and --config remain allowed, as do the flags of kind
    // Host.
    if (request.command == Command::Verify && !request.repair) {
        // verify alone fetches nothing: only a repair, which runs like a backup, takes the
        // settings of fetching.
        for (const Request::Flag& flag : request.settingFlags)
            if (flag.row->kind != SettingKind::Host)
                return usageError(Text::tr("--%1 is a backup, album and verify --repair option")
                                      .arg(QLatin1String(flag.row->flag)));
    }
    // An address must lie on the blog host the flag names; without the flag, it names the host.
    QString givenHost;
    // There is no break, so with a repeated flag the last host counts, as in applyTo(). Rows are
    // compared by address, which works because both pointers lead into the one settings table.
    for (const Request::Flag& flag : request.settingFlags)
        if (flag.row == settingRow(u"BlogHost")) {
            Settings scratch;
            (void)assign(*flag.row, flag.value, scratch);
            // Read only when the flag was given. An empty givenHost thus means "no flag", which
            // the default in a fresh Settings could not tell apart.
            givenHost = scratch.blogHost;
        }
    QList<BlogInput> blogs;
    for (const QString& arg : args.mid(1)) {
        // Catches an argument such as " ", which is present but holds no name, before it is read
        // as a blog.
        if (trimUserName(arg).isEmpty())
            return usageError(Text::tr("%1: the user name is empty").arg(args[0]));
        auto blog = blogInput(arg, givenHost);
        // Either way the status is kUsage. A refusal is printed alone, while other errors get the
        // program name and the --help hint from usageError().
        if (!blog) {
            // The refusal is the same notice the window shows.
            if (blog.error().code() == Failure::NotAllowed)
                return Exit{kUsage, {}, escapedControls(blog.error().reason()) + u'\n'};
            return usageError(blog.error().reason());
        }
        blogs.append(*blog);
    }
    // --input-file may be repeated; the files are read in the order given and their blogs follow
    // those from the arguments.
    for (const QString& path : parser.values(inputFile)) {
        auto listed = blogsOfFile(path, givenHost);
        if (!listed) return usageError(listed.error().reason());
        blogs.append(*listed);
    }
    // Possible only when no user was given as an argument and the input files named none. The
    // check also guards first() below, which needs a list that is not empty.
    if (blogs.isEmpty())
        return usageError(Text::tr("%1: no user name in %2")
                              .arg(args[0], parser.values(inputFile).join(QStringLiteral(", "))));
    request.given = blogs;
    request.user = blogs.first().user;

    // Made absolute at once, so a later change of the working directory does not move the backup.
    request.dir = QDir(parser.isSet(dir) ? parser.value(dir) : QDir::currentPath()).absolutePath();
    // Without the flag configFile stays empty, which settingsFiles() takes as no extra file.
    // Whether the file exists is not checked here.
    if (parser.isSet(config))
        request.configFile = QFileInfo(parser.value(config)).absoluteFilePath();
    request.quiet = parser.isSet(quiet);
    request.verbose = parser.isSet(verbose);
    return request;
}

// To be called once, after the blog host is settled: `given` is emptied at the end, so a second
// call would find no blogs. On an error it returns before `listed`, `blogs` and `given` are
// changed.
std::optional<Exit> Request::settleBlogs(const QString& blogHost) {
    auto once =
        eachOnce(given, blogHost, notices, Text::tr("back them up into different folders (--dir)"));
    if (!once) return usageError(once.error().reason());
    // Counted after repeated blogs are dropped but before the shard is applied: five inputs with
    // one repeat give 4, however few of them this machine takes.
    listed = once->size();
    blogs.clear();
    // Without a shard every blog is taken. With one, `blogs` may end up empty if none of the names
    // falls into this share.
    for (const BlogInput& blog : *once)
        if (!shard || inShard(blog.user, *shard)) blogs.append(blog);
    given = {};  // a list of every blog of a service is large: only the blogs to run stay
    return std::nullopt;
}

}  // namespace korvelin::cli
