// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>

#include "config/IniFile.h"
#include "config/SettingsTable.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;

namespace {

using korvelin::test::CliResult;

// Second line of stderr after a usage error on the command line. Messages about a settings file
// also end in status 2 but must not carry it, which SettingsFileErrorsStopTheCommand checks, so
// the two kinds of failure stay apart.
const QString kTryHelp = QStringLiteral("Try 'korvelin-cli --help'.\n");

// Builds an argument list from plain literals read as UTF-8. Control bytes such as "\x1b" or "\t"
// pass through as they are, which the escaping cases depend on. args({}) gives an empty list, the
// "missing command" case.
QStringList args(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* a : list) out << QString::fromUtf8(a);
    return out;
}

class CliTest : public test::BlogTest {
protected:
    // Each test therefore begins with a korvelin.ini of three lines in --dir.
    // UsageErrorsExitWithTwoAndAOneLineMessage counts on it being the only entry there, and
    // DirIsCreatedWhenMissing uses it as a file that blocks a folder.
    void SetUp() override {
        BlogTest::SetUp();
        writeIni(QByteArray());
    }
    // korvelin.ini in --dir; short retry waits for tests, plus `extra` lines.
    void writeIni(const QByteArray& extra) {
        // WriteOnly truncates, so a call replaces the lines of the call before it. The file is
        // flushed and closed when `ini` goes out of scope, before a command can read it.
        QFile ini(dir() + QStringLiteral("/korvelin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Korvelin]\r\nRetryDelay=0.01\r\nRetryAfterCap=0.05\r\n" + extra);
    }
    CliResult cli(const QStringList& arguments) { return test::runCli(arguments); }
    // Points both hosts at the fixture's service. These are flags, so they win over korvelin.ini;
    // a test about settings from files has to leave them out. Where a flag is given twice the
    // later one counts, so cases that override one of these put their own arguments after
    // common().
    QStringList common() const {
        return {QStringLiteral("--dir"),        dir(),
                QStringLiteral("--blog-host"),  service.baseUrl(),
                QStringLiteral("--photo-host"), service.baseUrl(),
                QStringLiteral("--timeout"),    QStringLiteral("2")};
    }
    // Hidden entries are included, so a dot file left behind by a refused command shows up as
    // well.
    QStringList entries() const {
        return QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // alice with two articles, the newer one answering 502.
    void twoArticlesOneBroken() {
        // The list runs from newest to oldest and the CLI numbers articles by their place in it:
        // "b" is 1 and "a" is 2. That is why the expected output has "2 第一篇" for the saved one and
        // "1 下载失败" for the broken one.
        service.setUser(test::kUser, {{{QStringLiteral("b"), QStringLiteral("第二篇"), QString()},
                                       {QStringLiteral("a"), QStringLiteral("第一篇"), QString()}},
                                      {}});
        // Only the article's own page fails. The list still names it, so a run counts one saved
        // and one failed, and the fault stays in place for each later run of the test.
        service.setFault(SampleService::articlePath(test::kUser, QStringLiteral("b")),
                         {Fault::Kind::Status, 502});
    }
};

// Each usage error: status 2, one line naming the problem, the hint, nothing on stdout, and
// nothing created or requested.
TEST_F(CliTest, UsageErrorsExitWithTwoAndAOneLineMessage) {
    // One command line that must be refused. The arguments are added to common(), and the message
    // leaves out the program's prefix and the hint, which the loop adds around it.
    struct Case {
        QStringList arguments;
        QString message;  // the line after "korvelin-cli: "
    } cases[] = {
        // The program's own words, not the parser's.
        {args({"backup", "alice", "--frob"}), QStringLiteral("unknown option --frob")},
        {args({"backup", "alice", "-x"}), QStringLiteral("unknown option -x")},
        {args({"--help-all"}), QStringLiteral("unknown option --help-all")},
        {args({"backup", "alice", "--jobs"}), QStringLiteral("missing value after --jobs")},
        {args({"backup", "alice", "--quiet=1"}), QStringLiteral("--quiet takes no value")},
        {args({}), QStringLiteral("missing command (backup, album or verify)")},
        {args({"restore", "alice"}),
         QStringLiteral("unknown command \"restore\" (backup, album or verify)")},
        {args({"backup", "alice", "--repair"}), QStringLiteral("--repair is a verify option")},
        {args({"album", "alice", "--with-pictures"}),
         QStringLiteral("--with-pictures is a backup and verify option")},
        {args({"verify", "alice", "--warc"}),
         QStringLiteral("--warc is a backup and album option")},
        {args({"verify", "alice", "--wacz"}),
         QStringLiteral("--wacz is a backup and album option")},
        {args({"verify", "alice", "--jobs", "4"}),
         QStringLiteral("--jobs is a backup, album and verify --repair option")},
        {args({"backup"}), QStringLiteral("backup: missing user name")},
        {args({"verify", "alice", "bob"}), QStringLiteral("unexpected argument \"bob\"")},
        {args({"backup", "  \t "}), QStringLiteral("backup: the user name is empty")},
        {args({"backup", "alice", "--jobs", "0"}),
         QStringLiteral("--jobs \"0\": expected a whole number from 1 to 64")},
        {args({"backup", "alice", "--jobs", "65"}),
         QStringLiteral("--jobs \"65\": expected a whole number from 1 to 64")},
        {args({"backup", "alice", "--jobs", "1e3"}),
         QStringLiteral("--jobs \"1e3\": expected a whole number from 1 to 64")},
        {args({"backup", "alice", "--timeout", "inf"}),
         QStringLiteral("--timeout \"inf\": expected a number of seconds above 0, at most 3600")},
        {args({"backup", "alice", "--timeout", "0"}),
         QStringLiteral("--timeout \"0\": expected a number of seconds above 0, at most 3600")},
        {args({"backup", "alice", "--timeout", "nan"}),
         QStringLiteral("--timeout \"nan\": expected a number of seconds above 0, at most 3600")},
        {args({"backup", "alice", "--retries", "21"}),
         QStringLiteral("--retries \"21\": expected a whole number from 0 to 20")},
        {args({"album", "alice", "--photo-host", "pictures.test"}),
         QStringLiteral("--photo-host \"pictures.test\": expected an http:// or https:// "
                        "address of a host")},
        // What the user typed is quoted on one line, its control characters escaped.
        {args({"backup", "alice", "--user-agent", "ok\r\nX-Injected: 1"}),
         QStringLiteral("--user-agent \"ok\\r\\nX-Injected: 1\": expected one line of printable "
                        "ASCII, at most 512 characters")},
        {args({"restore\x1b[2J", "alice"}),
         QStringLiteral("unknown command \"restore\\x1b[2J\" (backup, album or verify)")},
        {args({"verify", "alice", "b\tob\x7f"}),
         QStringLiteral("unexpected argument \"b\\tob\\x7f\"")},
    };
    for (const Case& c : cases) {
        // The case's own flags come last, so they win over the common ones.
        const CliResult r = cli(common() + c.arguments);
        const std::string name = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << name;
        // Compares the whole of stderr, so a second message, a missing hint or a raw line break
        // from the user's text fails the case.
        EXPECT_EQ(r.errors, QStringLiteral("korvelin-cli: ") + c.message + u'\n' + kTryHelp)
            << name;
        EXPECT_TRUE(r.lines.isEmpty()) << name;
    }
    // A name that cannot be a folder is refused with the window's own notice, on one line.
    for (const char* name : {" .. ", "a/b", "..\\x", "a\r\nb"}) {
        // These names get past the option parser and are refused as folder names: a parent
        // reference inside spaces, both kinds of slash, and a line break. Their notice starts with
        // ">" and comes without the hint, so a single newline in all of stderr is expected.
        const CliResult r = cli(common() + args({"backup", name}));
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_TRUE(r.errors.startsWith(QStringLiteral(">用户名"))) << r.errors.toStdString();
        EXPECT_EQ(r.errors.count(u'\n'), 1) << r.errors.toStdString();
        EXPECT_TRUE(r.lines.isEmpty()) << name;
    }
    // The carriage return and line feed must appear as the four visible characters \r\n between
    // the Chinese quotation marks; printed raw, they would break the notice over two lines.
    EXPECT_TRUE(cli(common() + args({"backup", "a\r\nb"})).errors.contains(u"“a\\r\\nb”"));
    // Checked once after all the runs above, so a file or a request left by any one of them fails
    // here. The remaining entry is the one SetUp wrote.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("korvelin.ini")});
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(CliTest, HelpAndVersion) {
    // Run without common(), so help has to work with no folder, host or command given.
    const CliResult help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.errors.isEmpty());
    const QString text = help.lines.join(u'\n');
    for (const char* option :
         {"Usage: korvelin-cli ", "--dir", "--config", "--blog-host", "--photo-host", "--jobs",
          "--timeout", "--retries", "--retry-delay", "-V, --version", "-q, --quiet",
          "-v, --verbose", "1 to 64; default 8",
          "the file given with --config, korvelin.ini in DIR"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
    // Every key of a settings file is named, from the same table as the flags; the window's own
    // keys are left to the window's help.
    for (const SettingRow& row : settingRows())
        EXPECT_EQ(text.contains(QStringLiteral("\n  ") + QLatin1String(row.key) + u' '),
                  !row.windowOnly)
            << row.key;
    EXPECT_TRUE(text.contains(QStringLiteral("\n  BlogHost          as --blog-host\n")));

    for (const char* flag : {"-V", "--version"}) {
        const CliResult version = cli({QString::fromLatin1(flag)});
        EXPECT_EQ(version.exitCode, 0);
        // Stops the test before lines[0] is read from an empty list.
        ASSERT_FALSE(version.lines.isEmpty());
        EXPECT_EQ(version.lines[0], QStringLiteral("korvelin-cli " KORVELIN_VERSION));
        EXPECT_TRUE(version.lines.contains(
            QStringLiteral("License GPL-3.0-or-later: GNU GPL version 3 or later "
                           "<https://www.gnu.org/licenses/gpl-3.0.html>.")));
        EXPECT_TRUE(version.errors.isEmpty());
    }
}

// With a Chinese locale the program's own texts are Chinese, Qt's too; the run's log lines
// are Chinese in every locale.
TEST_F(CliTest, HelpAndUsageErrorsFollowTheLocale) {
    // LC_ALL outranks LANG, so it is blanked here to let LANG choose the language whatever the
    // environment of the test run has set.
    const auto inLocale = [](const char* lang) {
        return test::cliEnvironment({{QStringLiteral("LC_ALL"), QString()},
                                     {QStringLiteral("LANG"), QString::fromLatin1(lang)}});
    };
    const CliResult help = test::runCli({QStringLiteral("--help")}, {}, inLocale("zh_CN.UTF-8"));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(
        help.lines.contains(QStringLiteral("  -h, --help                   显示本帮助并退出。")))
        << help.lines.join(u'\n').toStdString();
    EXPECT_TRUE(help.lines.first().startsWith(QStringLiteral("用法：korvelin-cli")));

    const CliResult unknown =
        test::runCli({QStringLiteral("--bogus")}, {}, inLocale("zh_CN.UTF-8"));
    EXPECT_EQ(unknown.exitCode, 2);
    // Only the end of stderr is compared, which allows other output ahead of the message. Both the
    // message and the hint have to be translated, while the program name and the option stay as
    // typed.
    EXPECT_TRUE(unknown.errors.endsWith(
        QStringLiteral("korvelin-cli: 未知选项 --bogus\n请尝试 'korvelin-cli --help'。\n")))
        << unknown.errors.toStdString();

    const CliResult english = test::runCli({QStringLiteral("--help")}, {}, inLocale("C.UTF-8"));
    EXPECT_TRUE(english.lines.contains(
        QStringLiteral("  -h, --help                   Print this help and exit.")));
}

// A key takes its value from the flags, else the --config file, else korvelin.ini in --dir,
// else the user's file, else its default; -v shows the values in effect.
TEST_F(CliTest, SettingsComeFromFlagsConfigFolderUserFileAndDefaultsInThatOrder) {
    // Stands in for the user's configuration folder through XDG_CONFIG_HOME below, so the settings
    // of whoever runs the tests have no influence on the values expected here.
    QTemporaryDir userConfig;
    QDir().mkpath(userConfig.filePath(QStringLiteral("korvelin")));
    // Returns nothing because ASSERT_TRUE leaves its function with a plain return. A failure there
    // ends only this lambda, not the test.
    const auto write = [](const QString& path, const QByteArray& lines) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Korvelin]\n" + lines);
    };
    // Each layer sets fewer keys than the one below it, so each value shows which layer won.
    // BlogHost is in all three files and the flag, and the flag wins. PhotoHost is in the three
    // files, and chosen.ini wins. Jobs is 3 in --dir over 2 here. Retries=7 is found only here,
    // and Timeout is set nowhere, which leaves its default of 30.
    write(userConfig.filePath(QStringLiteral("korvelin/korvelin.ini")),
          "BlogHost=http://user.test\nPhotoHost=http://user.test\nJobs=2\nRetries=7\n");
    writeIni("BlogHost=http://dir.test\r\nPhotoHost=http://dir.test\r\nJobs=3\r\n");
    const QString config = dir() + QStringLiteral("/chosen.ini");
    write(config, "BlogHost=http://config.test\nPhotoHost=http://config.test\n");
    const QProcessEnvironment env =
        test::cliEnvironment({{QStringLiteral("XDG_CONFIG_HOME"), userConfig.path()}});

    // common() is left out on purpose of the layering: its --photo-host and --timeout would hide
    // the values from the files. Only the settings line printed by -v is compared, not the exit
    // status.
    const CliResult r =
        test::runCli({QStringLiteral("verify"), QStringLiteral("alice"), QStringLiteral("-v"),
                      QStringLiteral("--dir"), dir(), QStringLiteral("--config"), config,
                      QStringLiteral("--blog-host"), QStringLiteral("http://flag.test")},
                     {}, env);
    EXPECT_TRUE(r.errors.contains(
        QStringLiteral("korvelin-cli: settings BlogHost=http://flag.test, "
                       "PhotoHost=http://config.test, Jobs=3, Timeout=30, Retries=7, ")))
        << r.errors.toStdString();

    // A --config file must be there; the others may be missing.
    const QString missing = dir() + QStringLiteral("/missing.ini");
    // The user's file and korvelin.ini in --dir are both still there, so the command must stop on
    // the named file and not fall back to them.
    const CliResult none =
        test::runCli({QStringLiteral("verify"), QStringLiteral("alice"), QStringLiteral("--dir"),
                      dir(), QStringLiteral("--config"), missing},
                     {}, env);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.errors, QStringLiteral("korvelin-cli: %1: no such file\n").arg(missing));
}

// What was saved goes to stdout; failures, notices and the summary to stderr, so a redirected
// stdout still leaves the user seeing what went wrong. -q drops the saved lines, -v adds the
// settings in effect. No escape codes when stderr is not a terminal.
TEST_F(CliTest, SavedLinesGoToStdoutAndEverythingElseToStderr) {
    twoArticlesOneBroken();
    // Only the start of the failure line; the loop compares with startsWith, so text after the
    // status is allowed.
    const QString failure =
        QStringLiteral("1 下载失败 %1/alice/blog/item/b.html (HTTP 502)").arg(service.baseUrl());
    const QString notice = QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。");
    const QString summary =
        QStringLiteral(
            ">备份未完成：保存 1 篇，失败 1 篇。索引页：%1/alice/alice.html，目录页：%1/alice/"
            "contents page.html")
            .arg(dir());
    // One run per flag, with nullptr for no flag. `out` is compared in full, while `err` holds the
    // starts of the stderr lines in the order they must come, without the request and retry lines
    // that -v mixes in.
    struct Case {
        const char* flag;
        QStringList out;
        QStringList err;
    } cases[] = {
        {nullptr, {QStringLiteral("2 第一篇")}, {failure, notice, summary}},
        {"-q", {}, {failure, notice, summary}},
        {"--quiet", {}, {failure, notice, summary}},
        {"-v",
         {QStringLiteral("2 第一篇")},
         {QStringLiteral("korvelin-cli: folder %1").arg(dir()),
          QStringLiteral("korvelin-cli: settings BlogHost=%1, PhotoHost=%1, ")
              .arg(service.baseUrl()),
          failure, notice, summary}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag ? c.flag : "no flag");
        QDir(dir() + QStringLiteral("/alice")).removeRecursively();  // no record of saved pages
        QStringList arguments = common() + args({"backup", "alice"});
        if (c.flag) arguments << QString::fromLatin1(c.flag);
        const CliResult r = cli(arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.lines, c.out);
        // Stderr ends in a newline, and without SkipEmptyParts the split would add an empty last
        // element and put the count below off by one.
        QStringList err = r.errors.split(u'\n', Qt::SkipEmptyParts);
        // Wrapped in QByteArray to compare the text; == between two char pointers would compare
        // addresses. The test for null has to come first.
        if (c.flag && QByteArray(c.flag) == "-v") {
            // Each request as it ends, with its status or failure and its time.
            for (const char* status : {"HTTP 200", "HTTP 502"}) {
                const QRegularExpression request(
                    QStringLiteral("^GET http://\\S+: %1, \\d+\\.\\d{3} s$")
                        .arg(QLatin1String(status)));
                EXPECT_FALSE(err.filter(request).isEmpty()) << status << r.errors.toStdString();
            }
        }
        // -v also prints each request and retry: there must be some, and the rest as for others.
        const qsizetype requests = err.removeIf(
            [](const QString& l) { return l.startsWith(u"GET ") || l.startsWith(u"retry "); });
        // Two booleans are compared: with -v there must be at least one such line, and with any
        // other flag, or none, there must be none.
        EXPECT_EQ(requests > 0, c.flag && QByteArray(c.flag) == "-v") << r.errors.toStdString();
        // Has to be fatal, as the loop below indexes c.err by positions in err.
        ASSERT_EQ(err.size(), c.err.size()) << r.errors.toStdString();
        for (qsizetype i = 0; i < err.size(); ++i)
            EXPECT_TRUE(err[i].startsWith(c.err[i])) << err[i].toStdString();
        EXPECT_FALSE(r.errors.contains(u'\x1b'));
    }
}

TEST_F(CliTest, BackupExitsZeroOnlyWhenComplete) {
    service.setUser(QStringLiteral("alice"),
                    {{{QStringLiteral("b"), QStringLiteral("第二篇"), QString()},
                      {QStringLiteral("a"), QStringLiteral("第一篇"), QString()}},
                     {}});
    // Settings come from korvelin.ini in --dir when no flag overrides them.
    writeIni("BlogHost=" + service.baseUrl().toUtf8() + "\r\n");

    // Run without common(), so the service's address can come only from korvelin.ini. The spaces
    // around the name must be trimmed: the summary expected below names the folder /alice/.
    const CliResult first =
        cli({QStringLiteral("backup"), QStringLiteral(" alice "), QStringLiteral("--dir"), dir()});
    EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
    // The count and the two membership checks accept the lines in either order, since articles can
    // be downloaded at the same time.
    EXPECT_EQ(first.lines.size(), 2);
    EXPECT_TRUE(first.lines.contains(QStringLiteral("1 第二篇")));
    EXPECT_TRUE(first.lines.contains(QStringLiteral("2 第一篇")));
    EXPECT_EQ(
        first.errors,
        QStringLiteral(">备份完成：保存 2 篇，失败 0 篇。索引页：%1/alice/alice.html，目录页：%1/"
                       "alice/contents page.html\n")
            .arg(dir()));

    // The first run completed, so "c" is the one article still to fetch. With its page failing,
    // the second run has nothing to save: status 1, and stdout stays empty because "a" and "b" are
    // not reported again.
    service.addNewArticles(QStringLiteral("alice"),
                           {{QStringLiteral("c"), QStringLiteral("第三篇"), QString()}});
    service.setFault(SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("c")),
                     {Fault::Kind::Status, 502});
    const CliResult failed =
        cli(QStringList{QStringLiteral("backup"), QStringLiteral("alice")} + common());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.lines.isEmpty());
}

TEST_F(CliTest, AlbumExitStatusFollowsThePictures) {
    service.generate(QStringLiteral("alice"), 0, 3);
    const CliResult ok =
        cli(QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common());
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.lines.size(), 3);
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/alice/pic")).size(), 3);

    // The second of the three links, so the failure is expected under number 2.
    const QString link = service.user(QStringLiteral("alice")).albumLinks[1];
    // The last 29 characters of the link name the picture in both places: after alice/pic on disk
    // and after /alice/pic/item on the service. The saved file has to go first, because album
    // keeps a picture it already has and would not request it again, so the fault would not be
    // met.
    ASSERT_TRUE(QFile::remove(dir() + QStringLiteral("/alice/pic") + link.right(29)));
    service.setFault(QStringLiteral("/alice/pic/item%1").arg(link.right(29)).toStdString(),
                     {Fault::Kind::Reset});
    const CliResult broken =
        cli(QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common());
    EXPECT_EQ(broken.exitCode, 1);
    // The two pictures still in the folder make up these lines; the broken one is reported on
    // stderr.
    EXPECT_EQ(broken.lines.size(), 2);
    // The number must open a line, either the first or a later one. A bare search for "2 下载失败"
    // would also accept 12.
    EXPECT_TRUE(broken.errors.contains(QStringLiteral("\n2 下载失败 ")) ||
                broken.errors.startsWith(QStringLiteral("2 下载失败 ")))
        << broken.errors.toStdString();
}

// Only --blog-host given: the photo host stays at its default, which is not where the pictures
// are. The failure names the flag that fixes it, and the next try with it works.
TEST_F(CliTest, AlbumOnTheBlogHostAloneNamesThePhotoHostFlagThatWorks) {
    service.generate(QStringLiteral("alice"), 0, 3);
    // No --photo-host here, and the korvelin.ini from SetUp has no PhotoHost either, so the
    // default applies.
    const QStringList blogOnly = {QStringLiteral("album"),       QStringLiteral("alice"),
                                  QStringLiteral("--dir"),       dir(),
                                  QStringLiteral("--blog-host"), service.baseUrl()};
    const CliResult first = cli(blogOnly);
    EXPECT_EQ(first.exitCode, 1);
    // Captures the flag, the address after it and the address offered for korvelin.ini. Each
    // address ends at the first space, so the two must be followed by plain blanks and not by
    // punctuation.
    const QRegularExpressionMatch hint =
        QRegularExpression(QStringLiteral("set (--photo-host) (\\S+) or PhotoHost=(\\S+) in "
                                          "korvelin.ini"))
            .match(first.errors);
    ASSERT_TRUE(hint.hasMatch()) << first.errors.toStdString();
    EXPECT_EQ(hint.captured(2), service.baseUrl());
    EXPECT_EQ(hint.captured(3), service.baseUrl());

    // Feeds the captured flag and address back as arguments, unchanged, so the advice is tested
    // just as the user would copy it.
    const CliResult next = cli(blogOnly + QStringList{hint.captured(1), hint.captured(2)});
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/alice/pic")).size(), 3);
}

// korvelin.ini: a bad value stops the command with status 2 before any request, naming the
// file, the key and the value; an unknown key is a warning; comments are fine.
TEST_F(CliTest, SettingsFileErrorsStopTheCommand) {
    service.generate(QStringLiteral("alice"), 2, 0);
    const QString file = dir() + QStringLiteral("/korvelin.ini");
    // The lines go in after the three that writeIni puts first. An empty `error` means stderr is
    // not compared. In the first case the blanks and the "; the blog service" after the address
    // are part of the value and make it invalid; the last case shows that ";" and "#" do start a
    // comment at the beginning of a line.
    struct Case {
        QByteArray lines;
        int exitCode;
        QString error;  // a line of stderr starts with it
    } cases[] = {
        {"BlogHost=http://127.0.0.1:1      ; the blog service\r\n", 2,
         QStringLiteral("korvelin-cli: %1 line 4: BlogHost \"http://127.0.0.1:1      ; the blog "
                        "service\": expected an http:// or https:// address of a host")
             .arg(file)},
        {"Jobs=100\r\n", 2,
         QStringLiteral("korvelin-cli: %1 line 4: Jobs \"100\": expected a whole number from 1 "
                        "to 64")
             .arg(file)},
        {"Retries=lots\r\n", 2,
         QStringLiteral("korvelin-cli: %1 line 4: Retries \"lots\"").arg(file)},
        {"Threads=4\r\n", 0,
         QStringLiteral("korvelin-cli: warning: %1 line 4: unknown key \"Threads\" ignored")
             .arg(file)},
        // Quoted on one line, control characters escaped.
        {"UserAgent=ok\x1b[31m\x01\r\n", 2,
         QStringLiteral("korvelin-cli: %1 line 4: UserAgent \"ok\\x1b[31m\\x01\": expected one "
                        "line of printable ASCII")
             .arg(file)},
        {"Thr\x07"
         "eads=4\r\n",
         0,
         QStringLiteral("korvelin-cli: warning: %1 line 4: unknown key \"Thr\\x07eads\" ignored")
             .arg(file)},
        {"; the number of downloads\r\n# at once\r\nJobs=2\r\n", 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        writeIni(c.lines);
        // Forgets the requests of the case before, so that the count of zero below speaks for this
        // run alone.
        service.clearRequests();
        const CliResult r = cli(common() + args({"backup", "alice", "-q"}));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors.toStdString();
        if (!c.error.isEmpty()) {
            // Looks at the first line of stderr only: a warning about an unknown key has to come
            // before anything the backup itself prints.
            EXPECT_TRUE(r.errors.split(u'\n').first().startsWith(c.error))
                << r.errors.toStdString();
        }
        if (c.exitCode == 2) {
            // The mistake is in a file, not on the command line, so the pointer to --help is left
            // out.
            EXPECT_FALSE(r.errors.contains(kTryHelp));
            EXPECT_EQ(service.requestCount(), 0u);
        }
        // A backup writes config.ini into --dir; removing it keeps one case's record from carrying
        // over into the next.
        QFile::remove(dir() + QStringLiteral("/config.ini"));
    }
}

TEST_F(CliTest, DirIsCreatedWhenMissing) {
    service.generate(QStringLiteral("alice"), 2, 0);
    const QString nested = dir() + QStringLiteral("/new/backups");
    // --dir is given twice, and the second one has to win over the one in common(). Two levels are
    // missing, "new" and "backups", and both must be created.
    const CliResult r = cli(common() + args({"backup", "alice", "--dir"}) + QStringList{nested});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(filesIn(nested + QStringLiteral("/alice/html")).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(nested + QStringLiteral("/config.ini")));

    // A file where the folder should be: exit 1 with the reason, and no request.
    service.clearRequests();
    // korvelin.ini is a regular file, so a folder below it cannot be created by any user. Taking
    // away write permission would not stop root.
    const QString blocked = dir() + QStringLiteral("/korvelin.ini/sub");
    const CliResult refused =
        cli(common() + args({"backup", "alice", "--dir"}) + QStringList{blocked});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.startsWith(
        QStringLiteral("korvelin-cli: cannot create folder %1: ").arg(blocked)))
        << refused.errors.toStdString();
    EXPECT_EQ(service.requestCount(), 0u);
}

// A folder that cannot be made is told once, in one language: the command's own folder is its
// set-up, in the locale's language; the user's folder is the run's, in the run's Chinese line.
TEST_F(CliTest, AFolderThatCannotBeMadeIsToldOnceInOneLanguage) {
    const QString file = dir() + QStringLiteral("/in-the-way");
    // writeFile's own assertions would only leave that function; this wrapper ends the test if the
    // file could not be set up.
    ASSERT_NO_FATAL_FAILURE(test::writeFile(file, "x"));
    const QString users = dir() + QStringLiteral("/users");
    ASSERT_TRUE(QDir().mkpath(users));
    // A plain file takes the place of alice's folder. The --dir above it exists and is usable, so
    // the failure comes later than in the first two cases, when the run wants the user's folder.
    ASSERT_NO_FATAL_FAILURE(test::writeFile(users + QStringLiteral("/alice"), "x"));
    const QString blocked = file + QStringLiteral("/sub");
    // For the command's folder the expected start changes with the language, down to the
    // full-width colon in Chinese. For the user's folder it is the same line in both, since the
    // run's log does not follow the locale.
    struct Case {
        const char* name;
        QString dir;
        const char* language;
        QString line;  // its start
    } cases[] = {
        {"the command's folder", blocked, "en_US",
         QStringLiteral("korvelin-cli: cannot create folder %1: ").arg(blocked)},
        {"the command's folder", blocked, "zh_CN",
         QStringLiteral("korvelin-cli: 无法创建文件夹 %1：").arg(blocked)},
        {"the user's folder", users, "en_US",
         QStringLiteral(">无法创建文件夹 %1/alice: ").arg(users)},
        {"the user's folder", users, "zh_CN",
         QStringLiteral(">无法创建文件夹 %1/alice: ").arg(users)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.language);
        // Goes into LANGUAGE as it is and into LC_ALL with ".UTF-8", for example zh_CN and
        // zh_CN.UTF-8. LANGUAGE can outrank the locale for translated messages, so a value
        // inherited from outside must not be left to decide.
        const QString language = QString::fromLatin1(c.language);
        const CliResult r =
            test::runCli(common() + QStringList{QStringLiteral("backup"), QStringLiteral("alice"),
                                                QStringLiteral("--dir"), c.dir},
                         {},
                         test::cliEnvironment(
                             {{QStringLiteral("LANGUAGE"), language},
                              {QStringLiteral("LC_ALL"), language + QStringLiteral(".UTF-8")}}));
        EXPECT_EQ(r.exitCode, 1);
        // One line in total, so neither a second report nor a closing summary may follow. It is
        // fatal because first() needs a line to return.
        ASSERT_EQ(r.errorLines().size(), 1) << r.errors.toStdString();
        EXPECT_TRUE(r.errorLines().first().startsWith(c.line)) << r.errors.toStdString();
    }
    // No run clears the log, so this covers all four: even where the --dir is usable, the user's
    // folder must be tried before the service is asked.
    EXPECT_EQ(service.requestCount(), 0u);
}

// Two folders of one blog that differ only in case: every command stops with status 2 and the
// line naming both, before any request.
TEST_F(CliTest, TwoFoldersThatDifferOnlyInCaseAreAUsageError) {
    service.generate(QStringLiteral("alice"), 3, 2);
    // The commands below are run without common(), so both hosts come from here. With a service
    // that can be reached, zero requests shows that the command stopped by itself.
    writeIni("BlogHost=" + service.baseUrl().toUtf8() +
             "\r\nPhotoHost=" + service.baseUrl().toUtf8() + "\r\n");
    // Needs a file system that tells case apart; elsewhere both names would lead to one folder and
    // there would be no pair to refuse.
    for (const char* name : {"Alice", "alice"})
        ASSERT_TRUE(QDir(dir()).mkpath(QString::fromLatin1(name) + QStringLiteral("/html")));
    const QString refusal = test::caseTwinRefusal(dir()) + u'\n';
    // The spelling typed makes no difference: "alice" and "Alice" each match one folder exactly
    // and "ALICE" matches neither, yet all are refused. verify is tried with and without --repair.
    for (const QStringList& command :
         {args({"backup", "alice"}), args({"album", "ALICE"}), args({"verify", "Alice"}),
          args({"verify", "alice", "--repair"})}) {
        service.clearRequests();
        const CliResult r = cli(command + QStringList{QStringLiteral("--dir"), dir()});
        EXPECT_EQ(r.exitCode, 2) << command.join(u' ').toStdString();
        // The full text of stderr again: the refusal and its newline, without the hint, although
        // the status is that of a usage error.
        EXPECT_EQ(r.errors, refusal) << command.join(u' ').toStdString();
        EXPECT_TRUE(r.lines.isEmpty());
        EXPECT_EQ(service.requestCount(), 0u);
    }
    // Neither folder was picked as the right one: the article folders created above are both still
    // empty.
    EXPECT_TRUE(filesIn(dir() + QStringLiteral("/Alice/html")).isEmpty());
    EXPECT_TRUE(filesIn(dir() + QStringLiteral("/alice/html")).isEmpty());
}

TEST_F(CliTest, AlbumKeepsPicturesThereUnlessRefreshIsGiven) {
    service.generate(QStringLiteral("alice"), 0, 3);
    const QStringList album =
        QStringList{QStringLiteral("album"), QStringLiteral("alice")} + common();
    ASSERT_EQ(cli(album).exitCode, 0);
    const QString link = service.user(QStringLiteral("alice")).albumLinks[0];
    const QString picture = dir() + QStringLiteral("/alice/pic") + link.right(29);
    // The bytes the service holds for this picture, kept to show later that --refresh really
    // replaced the file.
    const QByteArray served =
        service.file(QStringLiteral("/alice/pic/item%1").arg(link.right(29)).toStdString());
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Content the service does not have, so afterwards the file itself tells whether it was kept
    // or downloaded again.
    file.write("an older copy");
    // Writes the buffered text out before the next command looks at the file.
    file.close();

    service.clearRequests();
    const CliResult kept = cli(album);
    EXPECT_EQ(kept.exitCode, 0);
    for (const auto& r : service.requests())  // album pages only
        EXPECT_EQ(r.path.find("/pic/item"), std::string::npos) << r.path;
    EXPECT_EQ(test::readAll(picture), QByteArray("an older copy"));
    // The summary is the last line of stderr. trimmed() takes off the final newline, without which
    // last() would be an empty string.
    EXPECT_TRUE(kept.errors.trimmed().split(u'\n').last().contains(QStringLiteral("已存在 3 张")))
        << kept.errors.toStdString();

    service.clearRequests();
    const CliResult refreshed = cli(album + QStringList{QStringLiteral("--refresh")});
    EXPECT_EQ(refreshed.exitCode, 0);
    qsizetype pictures = 0;
    // The comparison adds 1 for each request to a picture's address, and album pages add 0.
    // Exactly 3 means each picture was fetched again, once, and not only the one that was changed.
    for (const auto& r : service.requests())
        pictures += r.path.find("/pic/item") != std::string::npos;
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(test::readAll(picture), served);
    EXPECT_EQ(
        refreshed.errors.trimmed().split(u'\n').last(),
        QStringLiteral(">相册下载完成：保存 3 张，失败 0 张。文件夹：%1/alice/pic/").arg(dir()));

    // --refresh belongs to album, so backup has to turn it down as a usage error.
    const CliResult misused = cli(QStringList{QStringLiteral("backup"), QStringLiteral("alice"),
                                              QStringLiteral("--refresh")} +
                                  common());
    EXPECT_EQ(misused.exitCode, 2);
}

// A port on 127.0.0.1 that nothing listens on: bound by the system's choice, then closed.
int closedPort() {
    // The address is zeroed, so bind asks for port 0 and the system picks a free one, which
    // getsockname reads back. The socket is never put into listening, so a connection to that port
    // is refused at once instead of running into a timeout. A result of 0 means the port could not
    // be obtained, and callers must check for it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    ::close(fd);
    // The port is stored in network byte order. Port 40000 is 0x9C40; read without ntohs on a
    // little-endian machine it would come out as 0x409C, or 16540.
    return ntohs(address.sin_port);
}

// A service that never answers: the run leaves nothing behind, appends nothing to an earlier
// backup's index page, says in its closing line that the service was not reached and why (and
// nowhere else), and fails.
TEST_F(CliTest, ARunThatNeverReachedTheServiceLeavesNothingAndSaysSo) {
    service.generate(QStringLiteral("alice"), 2, 0);
    // Gives alice a complete backup while the service still answers, so the later runs have an
    // index page and a config.ini that they could spoil.
    ASSERT_EQ(cli(common() + args({"backup", "alice", "-q"})).exitCode, 0);
    const QString aliceIndex = dir() + QStringLiteral("/alice/alice.html");
    const QByteArray indexBefore = test::readAll(aliceIndex);
    const QByteArray configBefore = test::readAll(dir() + QStringLiteral("/config.ini"));
    const int port = closedPort();
    ASSERT_NE(port, 0);
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // Placed after common() on the command line, these override its hosts. One retry keeps the
    // failing runs short.
    const QStringList unreachable = {QStringLiteral("--blog-host"),  nowhere,
                                     QStringLiteral("--photo-host"), nowhere,
                                     QStringLiteral("--retries"),    QStringLiteral("1")};
    // Both commands are run for bob, who has no folder yet, and for alice, who has a backup: the
    // first pair must create nothing and the second must change nothing.
    struct Case {
        QStringList command;
        QString run;  // the closing line's start
    } cases[] = {
        {args({"backup", "bob"}), QStringLiteral("备份")},
        {args({"album", "bob"}), QStringLiteral("相册下载")},
        {args({"backup", "alice"}), QStringLiteral("备份")},
        {args({"album", "alice"}), QStringLiteral("相册下载")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(u' ').toStdString());
        const CliResult r = cli(common() + c.command + unreachable);
        EXPECT_EQ(r.exitCode, 1);
        const QStringList err = r.errorLines();
        ASSERT_FALSE(err.isEmpty());
        EXPECT_TRUE(err.last().startsWith(QStringLiteral(">%1未完成：无法连接服务 %2（connection "
                                                         "failed: ")
                                              .arg(c.run, nowhere)))
            << r.errors.toStdString();
        EXPECT_TRUE(err.last().endsWith(u'）')) << r.errors.toStdString();
        // The reason once, in the closing line: the walk does not tell it before.
        EXPECT_EQ(r.errors.count(QStringLiteral("connection failed: ")), 1)
            << r.errors.toStdString();
        EXPECT_TRUE(r.lines.isEmpty());
    }
    // Checked after all four runs. The index and config.ini must match byte for byte, alice's
    // failed album run must not leave a pic folder, and her two saved articles must still be
    // there.
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/bob")));
    EXPECT_EQ(test::readAll(aliceIndex), indexBefore);
    EXPECT_EQ(test::readAll(dir() + QStringLiteral("/config.ini")), configBefore);
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/alice/pic")));
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/alice/html")).size(), 2);
}

}  // namespace
