// SPDX-License-Identifier: GPL-3.0-or-later
// What a run leaves on the disk whatever happened before it: incomplete pages are written again,
// leftovers of killed runs go, one run of a kind per user at a time, unwritable folders stop the
// command before any request, and files follow the umask.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>

#include "album/AlbumRun.h"
#include "archive/ArticlePage.h"
#include "backup/BackupRun.h"
#include "config/IniFile.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "support/SiteFiles.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::RecordingSink;
using korvelin::test::writeFile;

namespace {

using test::kUser;

// Runs backups and albums against the fixture's local service and then inspects the user's folder,
// the messages and the number of requests. Some tests drive BackupRun and AlbumRun in this
// process, prepare() before execute(); others start the command-line program as a child. SetUp()
// points both at the same service, so its request counter covers either way. A test first calls
// generate() to fill the service, and where bytes matter it takes the expected pages from
// articlePages().
class DurabilityTest : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        // Reaches only the runs made in this process. A child started through cliArgs() gets its
        // settings from the files in the folder it is given.
        settings.jobs = 4;
        ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
    }
    QString picDir() const { return userDir() + QStringLiteral("/pic"); }
    // The folder is a parameter because the read-only case runs the program on a mount below dir()
    // and not on dir() itself.
    QStringList cliArgs(const char* command, const QString& appDir) const {
        return {QString::fromLatin1(command), kUser, QStringLiteral("--dir"), appDir};
    }
};

TEST_F(DurabilityTest, IncompletePagesAreWrittenAgainAndLeftoversOfKilledRunsGo) {
    service.generate(kUser, 4, 2);
    const auto pages = test::articlePages(service, kUser);
    // Guards the three iterator steps below. The fourth page gets no file beforehand, so the run
    // also has one ordinary new page to write.
    ASSERT_EQ(pages.size(), 4u);
    auto page = pages.begin();
    const auto [emptyName, emptyBytes] = *page++;
    const auto [cutName, cutBytes] = *page++;
    const auto [keptName, keptBytes] = *page++;
    ASSERT_TRUE(QDir().mkpath(htmlDir()) && QDir().mkpath(picDir()));
    writeFile(htmlDir() + u'/' + emptyName, {});                 // a power cut's empty page
    writeFile(htmlDir() + u'/' + cutName, cutBytes.chopped(9));  // cut inside the foot
    const QByteArray earlier = "an earlier run's page\r\n</body>\r\n</html>";
    // Complete, but another article's: kept, and this article takes the next free name.
    writeFile(htmlDir() + u'/' + keptName, earlier);
    // The two leftovers differ in the middle of their names and lie in different folders. What
    // they share is the .korvelin- start and the .part end; notes.part has only the end and has to
    // survive.
    writeFile(htmlDir() + QStringLiteral("/.korvelin-k1ll3d.part"), "half");
    writeFile(picDir() + QStringLiteral("/.korvelin-0ld.part"), "half");
    writeFile(htmlDir() + QStringLiteral("/notes.part"), "mine");  // not the program's

    RecordingSink sink;
    {
        // The block destroys the run before the folder is compared, so the checks see what remains
        // after its end.
        BackupRun run(dir(), kUser, settings, sink);
        ASSERT_TRUE(run.prepare());
        run.execute();
        EXPECT_TRUE(run.summary().complete) << sink.lines().join(u'\n').toStdString();
    }
    EXPECT_EQ(readAll(htmlDir() + u'/' + emptyName), emptyBytes);
    EXPECT_EQ(readAll(htmlDir() + u'/' + cutName), cutBytes);
    EXPECT_EQ(readAll(htmlDir() + u'/' + keptName), earlier);
    QStringList expected;
    for (const auto& [name, bytes] : pages) expected.append(name);
    expected.append(QStringLiteral("notes.part"));
    // Chopping 5 characters takes off ".html", so a page X.html gives "X (2).html". With four
    // article names and notes.part the folder must hold exactly six files.
    expected.append(keptName.chopped(5) + QStringLiteral(" (2).html"));
    expected.sort();
    QStringList present = filesIn(htmlDir());
    present.sort();
    EXPECT_EQ(present, expected);

    // Only prepare() is called: clearing the picture folder belongs to preparing an album and
    // needs no execute().
    AlbumRun album(dir(), kUser, settings, sink);
    ASSERT_TRUE(album.prepare());
    EXPECT_TRUE(filesIn(picDir()).isEmpty());
}

TEST_F(DurabilityTest, OneRunOfAKindPerUserAtATimeOthersRunSideBySide) {
    service.generate(kUser, 5, 0);
    RecordingSink sink;
    auto first = std::make_unique<BackupRun>(dir(), kUser, settings, sink);
    ASSERT_TRUE(first->prepare());

    BackupRun second(dir(), kUser, settings, sink);
    // The claim is made in prepare() and holds even between two runs of one process, so the
    // process id in the message is the test's own.
    auto refused = second.prepare();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason(), words::runBusy(words::backupRun(), QStringLiteral("alice"),
                                                       QString::number(::getpid())));
    AlbumRun album(dir(), kUser, settings, sink);
    EXPECT_TRUE(album.prepare());
    BackupRun bob(dir(), QStringLiteral("bob"), settings, sink);
    EXPECT_TRUE(bob.prepare());
    // Four prepare() calls have been made by now, one of them refused, and none has asked the
    // service for anything.
    EXPECT_EQ(service.requestCount(), 0u);

    // The object stays alive to the end of the test, so the third run can prepare only because
    // execute() gives up the claim when it ends. The third run is then destroyed without
    // executing, which must free the claim as well.
    first->execute();
    EXPECT_TRUE(first->summary().complete);
    {
        BackupRun third(dir(), kUser, settings, sink);  // the first has ended
        EXPECT_TRUE(third.prepare());
    }
    BackupRun fourth(dir(), kUser, settings, sink);  // a prepared run that never ran is gone
    EXPECT_TRUE(fourth.prepare());
}

TEST_F(DurabilityTest, ASecondProcessIsRefusedAtOnceAndTheFirstCompletesUntouched) {
    service.generate(kUser, 120, 0);
    // The delay on 120 articles keeps the first process busy long enough for the second to meet it
    // at work.
    service.setLatencyMs(20);
    QProcess first;
    first.start(QStringLiteral(KORVELIN_CLI), cliArgs("backup", dir()));
    ASSERT_TRUE(first.waitForStarted());
    // Waits at most 500 times 10 ms, about 5 seconds, for five pages. Pages on the disk prove that
    // the first process is past its preparation and holds the claim.
    for (int i = 0; i < 500 && filesIn(htmlDir()).size() < 5; ++i) QThread::msleep(10);
    ASSERT_GE(filesIn(htmlDir()).size(), 5);

    const size_t requestsBefore = service.requestCount();
    const test::CliResult second = test::runCli(cliArgs("backup", dir()));
    EXPECT_EQ(second.exitCode, 1);
    ASSERT_EQ(second.errorLines().size(), 1) << second.errorLines().join(u'\n').toStdString();
    EXPECT_EQ(second.errorLines()[0], words::runBusy(words::backupRun(), QStringLiteral("alice"),
                                                     QString::number(first.processId())))
        << second.errorLines()[0].toStdString();

    ASSERT_TRUE(first.waitForFinished(60'000));
    EXPECT_EQ(first.exitCode(), 0);
    // So many requests after the count was taken show that the first process was still far from
    // done at that moment.
    EXPECT_GE(service.requestCount() - requestsBefore, 100u);  // the second made none of these
    const auto pages = test::articlePages(service, kUser);
    EXPECT_EQ(filesIn(htmlDir()).size(), 120);
    for (const auto& [name, bytes] : pages)
        EXPECT_EQ(readAll(htmlDir() + u'/' + name), bytes) << name.toStdString();
    const QByteArray index = readAll(userDir() + QStringLiteral("/alice.html"));
    // A second writer would show up here as another page head or as more than one row per article.
    EXPECT_EQ(index.count("<html>"), 1);
    EXPECT_EQ(index.count("<tr>"), 120);
}

// Root ignores permissions: as root the CLI runs as an unprivileged user. The read-only case
// mounts a tmpfs, which needs root.
TEST_F(DurabilityTest, AFolderThatCannotBeWrittenStopsTheCommandBeforeAnyRequest) {
    service.generate(kUser, 3, 3);
    const bool root = ::geteuid() == 0;

    // 1. Permission denied: the user's folder may be read but not written.
    ASSERT_TRUE(QDir().mkpath(htmlDir()));
    ::chmod(QFile::encodeName(dir()).constData(), 0755);
    ::chmod(QFile::encodeName(dir() + QStringLiteral("/korvelin.ini")).constData(), 0644);
    ::chmod(QFile::encodeName(userDir()).constData(), 0555);
    // The callback acts in the child, so the test keeps its own user. The group is changed first,
    // because a process that has given up root may no longer change it. Exit code 99 marks a
    // failed switch, apart from the 1 of a refused command.
    const test::CliResult denied = test::runCli(cliArgs("backup", dir()), [root] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    });
    ::chmod(QFile::encodeName(userDir()).constData(), 0755);
    ASSERT_NE(denied.exitCode, 99) << "cannot switch to user nobody here";
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_EQ(
        denied.errorLines(),
        QStringList{words::cannotWriteInFolder(userDir() + QStringLiteral(": Permission denied"))});
    EXPECT_EQ(service.requestCount(), 0u);

    // 2. Read-only file system: a tmpfs remounted read-only after the folders were made.
    const QString ro = dir() + QStringLiteral("/ro");
    ASSERT_TRUE(QDir().mkpath(ro));
    const QByteArray mountPoint = QFile::encodeName(ro);
    // Skipping only here lets an ordinary user still check the permission case above.
    if (!root) GTEST_SKIP() << "needs root to mount a read-only tmpfs";
    if (::mount("korvelin-test", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Made only after the mount succeeded, so each later way out of the test, a failed assertion
    // included, unmounts the folder. MNT_DETACH works even while something still uses it.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    // The settings and the user's folders have to be written now, while the mount still accepts
    // writes.
    ASSERT_TRUE(test::writeCliSettings(ro, service.baseUrl()));
    ASSERT_TRUE(QDir().mkpath(ro + QStringLiteral("/alice/pic")));
    ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    // No change of user is needed this time: a read-only file system refuses root too.
    const test::CliResult readOnly = test::runCli(cliArgs("album", ro));
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_EQ(readOnly.errorLines(), QStringList{words::cannotWriteInFolder(
                                         ro + QStringLiteral("/alice: Read-only file system"))});
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(DurabilityTest, EveryFileIsReadableAsTheUmaskSays) {
    service.generate(kUser, 2, 2);
    for (mode_t mask : {mode_t(022), mode_t(027)}) {
        // The mask is printed in decimal: 18 stands for 022 and 23 for 027.
        SCOPED_TRACE(mask);
        // An existing file would keep the mode of the previous round, so everything checked below
        // must be created anew under this mask.
        QDir(userDir()).removeRecursively();
        QFile::remove(dir() + QStringLiteral("/config.ini"));
        for (const char* command : {"backup", "album"})
            ASSERT_EQ(test::runCli(cliArgs(command, dir()), [mask] { ::umask(mask); }).exitCode, 0);
        // Mask 022 gives 0644 for files and 0755 for folders; mask 027 gives 0640 and 0750.
        const mode_t file = 0666 & ~mask;
        const mode_t folder = 0777 & ~mask;
        auto modeOf = [](const QString& path) {
            struct stat st {};
            // An ASSERT cannot be used in a lambda that returns a value. If stat fails, the zeroed
            // struct yields mode 0 and the caller's comparison fails too.
            EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
            return st.st_mode & 07777;
        };
        EXPECT_EQ(modeOf(htmlDir() + u'/' + filesIn(htmlDir()).first()), file);
        EXPECT_EQ(modeOf(picDir() + u'/' + filesIn(picDir()).first()), file);
        EXPECT_EQ(modeOf(userDir() + QStringLiteral("/alice.html")), file);
        EXPECT_EQ(modeOf(dir() + QStringLiteral("/config.ini")), file);
        EXPECT_EQ(modeOf(htmlDir()), folder);
        EXPECT_EQ(modeOf(picDir()), folder);
    }
}

}  // namespace
