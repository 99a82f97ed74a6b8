// SPDX-License-Identifier: GPL-3.0-or-later
// Many blogs in one run: from arguments, input files and addresses, each committed on its own,
// one politeness for the host, shards that split a list exactly, and a stop mid-list.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "FleetTable.h"
#include "Shard.h"
#include "backup/BackupRun.h"
#include "config/IniFile.h"
#include "service/HostShare.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "support/RecordingSink.h"
#include "support/ServiceFixture.h"
#include "support/SiteFiles.h"
#include "support/WarcRead.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::test::CliResult;
using korvelin::test::filesIn;

namespace {

class FleetTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl(), 3));
    }
    // Runs korvelin-cli with `input` on its standard input.
    CliResult cli(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess p;
        p.setProcessEnvironment(test::cliEnvironment());
        p.start(QStringLiteral(KORVELIN_CLI),
                QStringList{QStringLiteral("--dir"), dir()} + arguments);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120'000);
        return {p.exitCode(),
                QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString writeList(const QByteArray& bytes, const QString& name = QStringLiteral("list.txt")) {
        const QString path = inputs.path() + u'/' + name;
        test::writeFile(path, bytes);
        return path;
    }
    QStringList userFolders(const QString& folder = {}) const {
        QStringList names =
            QDir(folder.isEmpty() ? dir() : folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    // Every article of `user` saved whole, and the resume point stored.
    void expectWhole(const QString& user, const QString& folder = {}) {
        const QString base = folder.isEmpty() ? dir() : folder;
        for (const auto& [name, bytes] : test::articlePages(service, user))
            EXPECT_EQ(test::readAll(base + u'/' + user + QStringLiteral("/html/") + name), bytes)
                << user.toStdString() << '/' << name.toStdString();
        EXPECT_FALSE(storedResumePoint(user, base).isEmpty()) << user.toStdString();
    }
    // The closing table's verdict of `user`.
    static QString verdictOf(const CliResult& r, const QString& user) {
        for (const QString& line : r.errorLines()) {
            const QStringList cells = line.split(u' ', Qt::SkipEmptyParts);
            if (cells.size() >= 4 && cells[0] == user) return cells.mid(3).join(u' ');
        }
        return QStringLiteral("(no row)");
    }

    QTemporaryDir inputs;
};

TEST_F(FleetTest, BlogsComeFromArgumentsInputFilesAndStandardInput) {
    for (const char* user : {"ann", "ben", "cai", "dov", "eli"})
        service.generate(QString::fromLatin1(user), 25, 0);
    // Comments, blank lines, surrounding spaces, a CR before the line end and a blog's address.
    const QString list = writeList("# to rescue\n\n  ben \r\n\t# not this\n" +
                                   service.baseUrl().toUtf8() + "/cai/blog/index/3\r\n");
    const CliResult r = cli({QStringLiteral("backup"), QStringLiteral("ann"), QStringLiteral("-i"),
                             list, QStringLiteral("--input-file"), QStringLiteral("-")},
                            "dov\n" + service.baseUrl().toUtf8() + "/eli/blog/item/3.html");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(userFolders(), (QStringList{"ann", "ben", "cai", "dov", "eli"}));
    for (const char* user : {"ann", "ben", "cai", "dov", "eli"}) {
        expectWhole(QString::fromLatin1(user));
        EXPECT_EQ(verdictOf(r, QString::fromLatin1(user)), QStringLiteral("complete")) << user;
    }
    EXPECT_EQ(r.lines.size(), 5 * 25);
}

TEST_F(FleetTest, AnUnknownUserFailsAloneAndTheRunSaysWhich) {
    service.generate(QStringLiteral("ann"), 10, 0);
    service.generate(QStringLiteral("ben"), 10, 0);
    const CliResult r = cli({QStringLiteral("backup"), QStringLiteral("ann"),
                             QStringLiteral("nobody"), QStringLiteral("ben")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(verdictOf(r, QStringLiteral("ann")), QStringLiteral("complete"));
    EXPECT_EQ(verdictOf(r, QStringLiteral("nobody")), QStringLiteral("incomplete"));
    EXPECT_EQ(verdictOf(r, QStringLiteral("ben")), QStringLiteral("complete"));
    expectWhole(QStringLiteral("ann"));
    expectWhole(QStringLiteral("ben"));
    EXPECT_EQ(userFolders(), (QStringList{"ann", "ben"}));  // nothing kept of no blog
}

// A service that refuses the first blog for the refusal time is asked for no other: the
// refusal clock is the host's, not a blog's.
TEST_F(FleetTest, AServiceThatRefusesIsLeftAloneForTheRestOfTheRun) {
    for (const char* user : {"ann", "ben", "cai"})
        service.generate(QString::fromLatin1(user), 5, 0);
    service.setFault(sample::SampleService::kEveryPath, {sample::Fault::Kind::Status, 503});
    const CliResult r =
        cli({QStringLiteral("backup"), QStringLiteral("ann"), QStringLiteral("ben"),
             QStringLiteral("cai"), QStringLiteral("--refusal-timeout"), QStringLiteral("0.3"),
             QStringLiteral("--retries"), QStringLiteral("20")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(verdictOf(r, QStringLiteral("ann")), QStringLiteral("incomplete"));
    EXPECT_EQ(verdictOf(r, QStringLiteral("ben")), QStringLiteral("not started"));
    EXPECT_EQ(verdictOf(r, QStringLiteral("cai")), QStringLiteral("not started"));
    EXPECT_EQ(requestsUnder("/ben/") + requestsUnder("/cai/"), 0);
}

// A host that gives the first blog's first page no answer at all, after its retries, is down for
// the run: it is given up once, and no other blog is tried, started or left a folder.
TEST_F(FleetTest, AHostThatNeverAnswersIsGivenUpOnceForTheRun) {
    // A port of 127.0.0.1 bound for a moment, never listened on: every connection is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port));
    QStringList users;
    for (int i = 0; i < 30; ++i) users << QStringLiteral("b%1").arg(i);
    const CliResult r =
        cli(QStringList{QStringLiteral("backup"), QStringLiteral("--blog-host"), nowhere,
                        QStringLiteral("--retry-delay"), QStringLiteral("0.01")} +
            users);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(verdictOf(r, QStringLiteral("b0")), QStringLiteral("incomplete"));
    for (int i = 1; i < 30; ++i)
        EXPECT_EQ(verdictOf(r, users[i]), QStringLiteral("not started")) << i;
    EXPECT_EQ(r.errors.count(QStringLiteral("无法连接服务")), 1) << r.errors.toStdString();
    EXPECT_EQ(userFolders(), QStringList{});
}

// Blogs start while request slots are free, not a fixed few at a time: with 8 at once, once the
// host has answered, six blogs' first pages are asked for together (each held until then).
TEST_F(FleetTest, BlogsStartWhileRequestSlotsAreFree) {
    QStringList users;
    for (int i = 0; i < 12; ++i) {
        users << QStringLiteral("s%1").arg(i);
        service.generate(users.last(), 2, 0);
    }
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    bool together = false;
    service.setBeforeAnswer([&](const std::string& path) {
        if (path == "/s0/blog/index/0" || path.find("/blog/index/0") == std::string::npos) return;
        std::unique_lock lock(mutex);
        ++waiting;
        together = together || waiting >= 6;
        arrived.notify_all();
        arrived.wait_for(lock, std::chrono::seconds(30), [&] { return together; });
        --waiting;
    });
    const CliResult r =
        cli(QStringList{QStringLiteral("backup"), QStringLiteral("--jobs"), QStringLiteral("8")} +
            users);
    service.setBeforeAnswer({});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(together);
    EXPECT_LE(service.peakConcurrency(), 8);
    for (const QString& user : users) expectWhole(user);
}

// The bound on requests in flight and the rate hold for the host across every blog, list pages
// included, with blogs overlapping; the agent is the one set.
TEST_F(FleetTest, JobsBoundTheRequestsInFlightToTheHostAcrossEveryBlog) {
    QStringList users;
    for (int i = 0; i < 6; ++i) {
        users << QStringLiteral("u%1").arg(i);
        service.generate(users.last(), 30, 4);
    }
    service.setLatencyMs(15);
    service.clearRequests();
    CliResult r = cli(QStringList{QStringLiteral("backup"), QStringLiteral("--jobs"),
                                  QStringLiteral("3"), QStringLiteral("--user-agent"),
                                  QStringLiteral("archivist/1.0 (+mailto:a@example.org)")} +
                      users);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_LE(service.peakConcurrency(), 3);
    for (const auto& request : service.requests())
        ASSERT_EQ(request.header("User-Agent"), "archivist/1.0 (+mailto:a@example.org)");

    service.clearRequests();
    r = cli(QStringList{QStringLiteral("album"), QStringLiteral("--jobs"), QStringLiteral("2")} +
            users);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_LE(service.peakConcurrency(), 2);
    EXPECT_EQ(service.requests().front().header("User-Agent"), Settings::kServiceUserAgent);
}

// Blogs overlap on one client, yet each archive holds its own blog's exchanges, every one.
TEST_F(FleetTest, EachBlogsArchiveHoldsItsOwnExchangesOnly) {
    const QStringList users = {QStringLiteral("ann"), QStringLiteral("ben"), QStringLiteral("cai")};
    for (const QString& user : users) service.generate(user, 45, 0);
    service.setLatencyMs(5);
    const CliResult r =
        cli(QStringList{QStringLiteral("backup"), QStringLiteral("--warc")} + users);
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    for (const QString& user : users) {
        const QString folder = dir() + u'/' + user + QStringLiteral("/warc");
        const QStringList archives = filesIn(folder).filter(QStringLiteral(".warc.gz"));
        ASSERT_EQ(archives.size(), 1) << user.toStdString();
        const auto records = test::warcread::readWarc(folder + u'/' + archives.first());
        test::warcread::expectSound(records);
        int articles = 0;
        for (const auto& record : test::warcread::ofType(records, "response")) {
            const QString target = QString::fromUtf8(record["WARC-Target-URI"]);
            EXPECT_TRUE(target.startsWith(service.baseUrl() + u'/' + user + u'/'))
                << user.toStdString() << ": " << target.toStdString();
            articles += target.contains(QStringLiteral("/blog/item/"));
        }
        EXPECT_EQ(articles, 45) << user.toStdString();
    }
}

TEST_F(FleetTest, ShardsSplitTheListExactlyWhateverItsOrder) {
    QStringList users;
    for (int i = 0; i < 10; ++i) {
        users << QStringLiteral("blog%1").arg(i);
        service.generate(users.last(), 3, 0);
    }
    QStringList reversed(users.crbegin(), users.crend());
    QStringList taken;
    for (int k = 1; k <= 3; ++k) {
        QTemporaryDir machine;
        ASSERT_TRUE(test::writeCliSettings(machine.path(), service.baseUrl()));
        // Each machine gets the list in its own order and spelling.
        const QStringList list = k == 2 ? reversed : users;
        QByteArray file;
        for (const QString& user : list) file += (k == 3 ? user.toUpper() : user).toUtf8() + '\n';
        const CliResult r =
            test::runCli({QStringLiteral("--dir"), machine.path(), QStringLiteral("--shard"),
                          QStringLiteral("%1/3").arg(k), QStringLiteral("backup"),
                          QStringLiteral("-i"), writeList(file, QStringLiteral("m%1").arg(k))});
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
        for (const QString& folder : userFolders(machine.path())) taken << folder.toLower();
    }
    taken.sort();
    EXPECT_EQ(taken, users);  // each blog once, none left out

    // The hash is FNV-1a, stable across machines and builds; case is folded before it.
    EXPECT_EQ(cli::fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(cli::fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(cli::inShard(u"Ünal", {k, 4}), cli::inShard(u"üNAL", {k, 4}));
}

// The README's GNU parallel line, its three machines made local logins: three shards in one
// folder, side by side, back up every blog of the list exactly once.
TEST_F(FleetTest, TheReadmesGnuParallelLineBacksUpEveryBlogOnce) {
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";
    QFile readme(QStringLiteral(KORVELIN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("parallel -S "));
    ASSERT_GE(at, 0);
    QString line = text.mid(at, text.indexOf(QStringLiteral("\n```"), at) - at);
    line.replace(QStringLiteral("\\\n"), QString());
    ASSERT_TRUE(line.contains(QStringLiteral("-S 1/m1,1/m2,1/m3"))) << line.toStdString();
    line.replace(QStringLiteral("-S 1/m1,1/m2,1/m3"), QStringLiteral("-S 1/:,1/:,1/:"));
    line.replace(QStringLiteral("'korvelin-cli "), QStringLiteral("'" KORVELIN_CLI " "));

    QStringList users;
    QByteArray list;
    for (int i = 0; i < 30; ++i) {
        users << QStringLiteral("p%1").arg(i);
        service.generate(users.last(), 3, 0);
        list += users.last().toUtf8() + '\n';
    }
    const QString work = inputs.path();
    test::writeFile(work + QStringLiteral("/blogs.txt"), list);
    ASSERT_TRUE(QDir(work).mkpath(QStringLiteral("rescue")));
    ASSERT_TRUE(test::writeCliSettings(work + QStringLiteral("/rescue"), service.baseUrl(), 3));
    QProcess p;
    p.setProcessEnvironment(test::cliEnvironment());
    p.setWorkingDirectory(work);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), line});
    ASSERT_TRUE(p.waitForFinished(120'000));
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << line.toStdString() << "\n" << errors.toStdString();
    // Each shard's table names its own blogs: every blog is in exactly one, complete.
    QStringList complete;
    for (const QString& row : errors.split(u'\n'))
        if (row.endsWith(QStringLiteral(" complete"))) complete << row.section(u' ', 0, 0);
    complete.sort();
    QStringList expected = users;
    expected.sort();
    EXPECT_EQ(complete, expected) << errors.toStdString();
    for (const QString& user : users) expectWhole(user, work + QStringLiteral("/rescue"));
    EXPECT_EQ(requestsUnder("/blog/item/"), 90);
}

TEST_F(FleetTest, TheSameBlogGivenTwiceInAnyCaseRunsOnce) {
    service.generate(QStringLiteral("ann"), 5, 0);
    const CliResult r = cli({QStringLiteral("backup"), QStringLiteral("ann"), QStringLiteral("ANN"),
                             service.baseUrl() + QStringLiteral("/Ann/blog")});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(userFolders(), QStringList{"ann"});
    EXPECT_EQ(requestsOf(sample::SampleService::listPath(QStringLiteral("ann"), 0)), 1);
    EXPECT_EQ(requestsUnder("/ANN/") + requestsUnder("/Ann/"), 0);
    EXPECT_TRUE(r.errors.contains(QStringLiteral("ann given again as ANN")))
        << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(QStringLiteral("verdict")));  // one blog: today's output
}

// Every bad input is a usage error before any request, naming what is wrong.
TEST_F(FleetTest, BadInputIsAUsageErrorBeforeAnyRequest) {
    const QString host = service.baseUrl();
    const QString empty = writeList("# nothing yet\n\n", QStringLiteral("empty.txt"));
    const QString longLine =
        writeList("ann\n" + QByteArray(1024 * 1024, 'x') + "\n", QStringLiteral("long.txt"));
    const QString notUtf8 = writeList("ann\n\xb0\xa1\n", QStringLiteral("gbk.txt"));
    const QString badLine = writeList("ann\nhttp://\n", QStringLiteral("bad.txt"));
    struct Case {
        QStringList arguments;
        QString message;  // what stderr holds
    } cases[] = {
        {{"backup", "-i", empty}, "backup: no user name in " + empty},
        {{"backup", "-i", longLine}, longLine + " line 2: longer than 4096 bytes"},
        {{"backup", "-i", notUtf8}, notUtf8 + " line 2: not UTF-8"},
        {{"backup", "-i", badLine}, badLine + " line 2: \"http://\" is no blog's address"},
        {{"backup", "-i", inputs.path() + "/missing"}, "cannot read " + inputs.path() + "/missing"},
        {{"backup", "ann", "http://other.test/ben/blog", "--blog-host", host},
         "\"http://other.test/ben/blog\" is on http://other.test, not on the --blog-host " + host},
        {{"album", host + "/ann/frob"}, "\"" + host + "/ann/frob\" is no blog's address"},
        {{"backup", "ftp://h/ann"}, "\"ftp://h/ann\" is no blog's address"},
        {{"backup", "http://me:secret@h/ann"}, "\"http://me:secret@h/ann\" is no blog's address"},
        {{"backup", "http://@h/ann"}, "\"http://@h/ann\" is no blog's address"},
        {{"backup", host + "/a%2Fb/blog"}, ">用户名“a/b”含有不能使用的字符 “/”。"},
        {{"backup", "ann", "--blog-host", host + "/ann/blog"},
         "--blog-host \"" + host +
             "/ann/blog\": takes scheme and host only, not the path "
             "\"/ann/blog\""},
        {{"backup", "ann", "--user-agent", "a\nX-Evil: 1"},
         "--user-agent \"a\\nX-Evil: 1\": expected one line of printable ASCII"},
        {{"backup", "ann", "--max-rate", "-1"},
         "--max-rate \"-1\": expected a number of requests per second from 0 to 1000"},
        {{"verify", "ann", "-i", empty}, "--input-file is a backup and album option"},
        // One user name on two hosts: two blogs that would share one folder.
        {{"backup", "http://127.0.0.1:9/ann/blog", host + "/ANN"},
         "http://127.0.0.1:9/ann and " + host + "/ANN are two blogs of one user name"},
        {{"backup", "ann", "http://127.0.0.1:9/ann"},
         host + "/ann and http://127.0.0.1:9/ann are two blogs of one user name"},
        // A user named like one of the program's files in the folder.
        {{"backup", "ann", "Config.ini"}, words::userNameIsProgramFile("Config.ini")},
        {{"album", ".korvelin-folders.lock"},
         words::userNameIsProgramFile(".korvelin-folders.lock")},
    };
    for (const Case& c : cases) {
        const CliResult r = cli(c.arguments);
        const std::string name = c.arguments.join(u' ').left(200).toStdString();
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_TRUE(r.errors.contains(c.message)) << name << "\n" << r.errors.toStdString();
    }
    for (const char* shard : {"0/3", "4/3", "3", "1/0", "a/b", "-1/3", "1/3/5"}) {
        const CliResult r = cli({"backup", "ann", "--shard", shard});
        EXPECT_EQ(r.exitCode, 2) << shard;
        EXPECT_TRUE(r.errors.contains(QStringLiteral("--shard \"%1\": expected K/N, share K of N "
                                                     "with K from 1 to N (the first share is 1/N)")
                                          .arg(QLatin1String(shard))))
            << r.errors.toStdString();
    }
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(userFolders(), QStringList{});
}

// A shared host stopped under a run (its own stop not yet told) cuts its work short: the run
// is not complete and keeps its resume point where it was.
TEST_F(FleetTest, WorkCutShortByTheSharedHostIsNotComplete) {
    service.generate(QStringLiteral("ann"), 30, 0);
    std::stop_source everything;
    HostShare share(settings, true, everything.get_token());
    service.setBeforeAnswer([&](const std::string& path) {
        if (path.find("/blog/item/") == std::string::npos) return;
        everything.request_stop();
        share.cancelAll();
    });
    test::RecordingSink sink;
    BackupRun run(dir(), QStringLiteral("ann"), settings, sink);
    run.shareHost(&share);
    ASSERT_TRUE(run.prepare());
    run.execute();
    EXPECT_FALSE(run.summary().complete);
    EXPECT_TRUE(storedResumePoint(QStringLiteral("ann")).isEmpty());
}

// A stop mid-list commits what each started blog saved and leaves the blogs not reached
// untouched; the next run completes them all.
TEST_F(FleetTest, AStopMidListKeepsWhatWasSavedAndTheRerunCompletes) {
    for (const char* user : {"ann", "ben", "cai"})
        service.generate(QString::fromLatin1(user), 60, 0);
    qint64 pid = 0;
    std::mutex mutex;
    std::condition_variable released;
    bool stopped = false;
    bool ended = false;
    // ben's first list page stops the run and is never answered: with one request at a time, a
    // blog starts only once nothing else is asked, so cai cannot start; ann's downloads go on
    // until the stop.
    service.setBeforeAnswer([&](const std::string& path) {
        if (path != "/ben/blog/index/0") return;
        std::unique_lock lock(mutex);
        if (!stopped) {
            stopped = true;
            released.wait(lock, [&] { return pid != 0; });  // never kill(0): the test's group
            ::kill(pid_t(pid), SIGTERM);
        }
        released.wait(lock, [&] { return ended; });
    });
    QProcess p;
    p.setProcessEnvironment(test::cliEnvironment());
    p.start(QStringLiteral(KORVELIN_CLI),
            {QStringLiteral("--dir"), dir(), QStringLiteral("--jobs"), QStringLiteral("1"),
             QStringLiteral("backup"), QStringLiteral("ann"), QStringLiteral("ben"),
             QStringLiteral("cai")});
    ASSERT_TRUE(p.waitForStarted());
    {
        std::lock_guard lock(mutex);
        pid = p.processId();
    }
    released.notify_all();
    const bool finished = p.waitForFinished(60'000);
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    released.notify_all();
    ASSERT_TRUE(finished);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 143) << errors.toStdString();
    const CliResult first{p.exitCode(), {}, errors};
    EXPECT_EQ(verdictOf(first, QStringLiteral("ben")), QStringLiteral("stopped"));
    EXPECT_EQ(verdictOf(first, QStringLiteral("cai")), QStringLiteral("not started"));
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/cai")));
    // What ann saved, all or part, is whole.
    EXPECT_TRUE(verdictOf(first, QStringLiteral("ann")) == QStringLiteral("complete") ||
                verdictOf(first, QStringLiteral("ann")) == QStringLiteral("stopped"));
    const auto pages = test::articlePages(service, QStringLiteral("ann"));
    for (const QString& name : filesIn(dir() + QStringLiteral("/ann/html"))) {
        const auto it = pages.find(name);
        ASSERT_NE(it, pages.end()) << name.toStdString();
        EXPECT_EQ(test::readAll(dir() + QStringLiteral("/ann/html/") + name), it->second);
    }

    service.setBeforeAnswer({});
    const CliResult again = cli({QStringLiteral("backup"), QStringLiteral("ann"),
                                 QStringLiteral("ben"), QStringLiteral("cai")});
    EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
    // Numbered in the order saved, so only their count tells that none is missing.
    for (const char* user : {"ann", "ben", "cai"})
        EXPECT_EQ(filesIn(dir() + u'/' + QLatin1String(user) + QStringLiteral("/html")).size(), 60)
            << user << "\nfirst run:\n"
            << errors.toStdString() << "again:\n"
            << again.errors.toStdString();
    expectWhole(QStringLiteral("cai"));
}

}  // namespace

// The closing table on a terminal: a Chinese character takes two columns, so a name or a word in
// Chinese is padded by what it shows, and the columns stay straight in either language.
TEST(FleetTable, ColumnsLineUpWhateverTheScript) {
    struct Quiet : FleetSink {
        void log(const QString&) override {}
    } sink;
    const Fleet fleet({{QStringLiteral("张三"), {}}, {QStringLiteral("alice"), {}}}, Settings(),
                      MakeRun(), sink);
    const auto word = [](BlogVerdict) { return QStringLiteral("未开始"); };
    EXPECT_EQ(fleetTable(fleet, {QStringLiteral("用户"), QStringLiteral("保存"),
                                 QStringLiteral("失败"), QStringLiteral("结果"), word}),
              (QStringList{QStringLiteral("用户     保存    失败  结果"),
                           QStringLiteral("张三        -       -  未开始"),
                           QStringLiteral("alice       -       -  未开始")}));
    EXPECT_EQ(displayWidth(u"a张三𠀀"), 7);
}
