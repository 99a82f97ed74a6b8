// SPDX-License-Identifier: GPL-3.0-or-later
// A saved page is never overwritten with other content or taken over by another article, and
// nothing is written outside the user's folder.
#include <QDirIterator>

#include "album/AlbumRun.h"
#include "archive/ArticlePage.h"
#include "archive/ArticlePictures.h"
#include "archive/ContentsPage.h"
#include "archive/FolderCheck.h"
#include "archive/SavedRecord.h"
#include "backup/BackupRun.h"
#include "backup/RepairRun.h"
#include "support/BlogFixture.h"
#include "support/ContentsPageBytes.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::snapshot;

namespace {

using test::kUser;

class FolderSafetyTest : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("program")));
    }
    // The program folder sits one level down, so that "outside" has a place to be.
    QString appDir() const override { return dir() + QStringLiteral("/program"); }
    VerifyReport verify() { return verifyBackup(BackupFolder(appDir(), kUser), true); }
    RunSummary repair(const VerifyReport& report) {
        test::RecordingSink sink;
        RepairRun run(appDir(), kUser, settings, report.damage, sink);
        EXPECT_TRUE(run.prepare().ok());
        run.execute();
        return run.summary();
    }
};

// The day the article changed on the service, its saved text is what the backup is for: healing
// the pictures of its page, by the next backup or by a repair, keeps that text.
TEST_F(FolderSafetyTest, KeepingPicturesNeverReplacesTheSavedText) {
    settings.articlePictures = true;
    service.setFile("/alice/photo/p.png", "picture");
    const SampleArticle original{
        QStringLiteral("a"), QStringLiteral("原文"),
        QStringLiteral("<p>原来的文字</p><p><img src=\"/alice/photo/p.png\"></p>")};
    service.setUser(kUser, {{original}, {}});
    service.setFault("/alice/photo/p.png", sample::Fault{sample::Fault::Kind::Status, 404});
    ASSERT_FALSE(backup().summary.complete);  // the picture failed: the page shows it from the web
    const QString page = htmlDir() + QStringLiteral("/1 原文.html");
    const QByteArray saved = readAll(page);
    ASSERT_TRUE(saved.contains("原来的文字"));

    SampleArticle changed = original;
    changed.content =
        QStringLiteral("<p>该文章内容已被修改</p><p><img src=\"/alice/photo/p.png\"></p>");
    service.setUser(kUser, {{changed}, {}});
    service.clearFaults();

    struct Heal {
        const char* name;
        std::function<bool()> run;
    } heals[] = {
        {"repair", [&] { return repair(verify()).complete; }},
        {"backup", [&] { return backup().summary.complete; }},
    };
    for (const Heal& heal : heals) {
        SCOPED_TRACE(heal.name);
        test::writeFile(page, saved);  // the page as the first backup left it
        service.clearRequests();
        EXPECT_TRUE(heal.run());
        const QByteArray healed = readAll(page);
        EXPECT_TRUE(healed.contains("原来的文字")) << healed.toStdString();
        EXPECT_FALSE(healed.contains("已被修改"));
        EXPECT_TRUE(
            healed.contains(("pictures/" + pictureFileName(url("/alice/photo/p.png"))).toUtf8()));
        EXPECT_EQ(requestsOf(SampleService::articlePath(kUser, QStringLiteral("a"))), 0);
        EXPECT_TRUE(verify().whole());
    }
}

// A page the user opened in an editor that added a final line end stays the user's page: a new
// article of the same title takes the next name, and verify finds the edited page whole.
TEST_F(FolderSafetyTest, AnEditedPageIsNeverTakenOverByANewArticle) {
    service.setUser(kUser,
                    {{SampleArticle{QStringLiteral("old"), QStringLiteral("随笔"), {}}}, {}});
    ASSERT_TRUE(backup().summary.complete);
    const QString page = htmlDir() + QStringLiteral("/1 随笔.html");
    const QByteArray edited = readAll(page) + "\n";
    test::writeFile(page, edited);

    service.addNewArticles(kUser,
                           {SampleArticle{QStringLiteral("new"), QStringLiteral("随笔"), {}}});
    const test::BackupResult next = backup();
    EXPECT_TRUE(next.summary.complete);
    ASSERT_EQ(next.links.size(), 1u);
    EXPECT_EQ(next.links[0].fileName, QStringLiteral("1 随笔 (2).html"));
    EXPECT_EQ(readAll(page), edited);
    SavedRecord record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(record.addressOfFile(QStringLiteral("1 随笔.html")),
              url(SampleService::articlePath(kUser, QStringLiteral("old"))));
    EXPECT_EQ(record.addressOfFile(QStringLiteral("1 随笔 (2).html")),
              url(SampleService::articlePath(kUser, QStringLiteral("new"))));
    EXPECT_TRUE(verify().whole());
}

// A name the record gives to an article stays that article's once its page is deleted: a new
// article of the same numbered title takes the next name, and the backup puts the deleted page
// back under its own.
TEST_F(FolderSafetyTest, ADeletedPagesNameStaysItsArticles) {
    service.setUser(kUser, {{SampleArticle{QStringLiteral("old"), QStringLiteral("随笔"),
                                           QStringLiteral("<p>旧的一篇</p>")}},
                            {}});
    ASSERT_TRUE(backup().summary.complete);
    const QString page = htmlDir() + QStringLiteral("/1 随笔.html");
    const QByteArray old = readAll(page);
    ASSERT_TRUE(QFile::remove(page));

    service.addNewArticles(kUser, {SampleArticle{QStringLiteral("new"), QStringLiteral("随笔"),
                                                 QStringLiteral("<p>新的一篇</p>")}});
    const test::BackupResult next = backup();
    EXPECT_TRUE(next.summary.complete);
    ASSERT_EQ(next.links.size(), 1u);
    EXPECT_EQ(next.links[0].fileName, QStringLiteral("1 随笔 (2).html"));
    EXPECT_EQ(readAll(page), old);
    SavedRecord record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    std::map<QString, QString> fileOf;  // by article
    for (size_t i = 0; i < record.size(); ++i)
        fileOf[record.entry(i).address] = record.entry(i).fileName;
    EXPECT_EQ(fileOf, (std::map<QString, QString>{
                          {url(SampleService::articlePath(kUser, QStringLiteral("old"))),
                           QStringLiteral("1 随笔.html")},
                          {url(SampleService::articlePath(kUser, QStringLiteral("new"))),
                           QStringLiteral("1 随笔 (2).html")}}));

    EXPECT_TRUE(readAll(htmlDir() + QStringLiteral("/1 随笔 (2).html")).contains("新的一篇"));
    EXPECT_TRUE(verify().whole());
}

// Only a cut copy of this very page is replaced at its name: a shorter file that is not the
// page's own beginning is someone else's, and the article takes the next name.
TEST_F(FolderSafetyTest, AShorterFileThatIsNotThisPagesBeginningIsKept) {
    const SampleArticle article{QStringLiteral("a"), QStringLiteral("随笔"),
                                QStringLiteral("<p>这一篇的正文，比别的长一些。</p>")};
    const QByteArray own = articlePageBytes(QStringLiteral("1 随笔"), sample::articleBody(article));
    const QByteArray other =
        articlePageBytes(QStringLiteral("1 随笔"), QStringLiteral("<p>另一篇</p>"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"the user's notes", "<p>我自己的笔记</p>\n"},
        // Same head, another body: the beginning of this page only up to the body.
        {"another page's beginning", other.chopped(10)},
    };
    service.setUser(kUser, {{article}, {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), own.size());
        ASSERT_FALSE(own.startsWith(c.bytes));
        ASSERT_TRUE(QDir(appDir()).removeRecursively());  // no record, no resume point
        ASSERT_TRUE(QDir().mkpath(htmlDir()));
        const QString there = htmlDir() + QStringLiteral("/1 随笔.html");
        test::writeFile(there, c.bytes);

        const test::BackupResult run = backup();
        EXPECT_TRUE(run.summary.complete);
        ASSERT_EQ(run.links.size(), 1u);
        EXPECT_EQ(run.links[0].fileName, QStringLiteral("1 随笔 (2).html"));
        EXPECT_EQ(readAll(there), c.bytes);
        EXPECT_EQ(readAll(htmlDir() + QStringLiteral("/1 随笔 (2).html")), own);
    }
}

// A repair fetches a page only to fill a gap: one put back whole between verify and the repair
// keeps its bytes, even when the article has changed on the service since.
TEST_F(FolderSafetyTest, ARepairNeverReplacesAPagePutBackWhole) {
    const SampleArticle original{QStringLiteral("a"), QStringLiteral("原文"),
                                 QStringLiteral("<p>原来的文字</p>")};
    service.setUser(kUser, {{original}, {}});
    ASSERT_TRUE(backup().summary.complete);
    const QString page = htmlDir() + QStringLiteral("/1 原文.html");
    const QByteArray saved = readAll(page);
    SampleArticle changed = original;
    changed.content = QStringLiteral("<p>该文章内容已被修改</p>");
    service.setUser(kUser, {{changed}, {}});

    const struct {
        const char* name;
        QByteArray bytes;
    } putBack[] = {
        {"as saved", saved},
        {"as an editor saved it", saved + "\n"},
    };
    for (const auto& c : putBack) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(page));
        const VerifyReport report = verify();
        ASSERT_FALSE(report.whole());
        test::writeFile(page, c.bytes);
        EXPECT_TRUE(repair(report).complete);
        EXPECT_EQ(readAll(page), c.bytes);
    }
}

// A file name in saved.tsv that climbs out of html/, to any depth, is never read or written by
// backup, verify or repair: nothing outside html/ changes but the files the runs keep there
// (the record, the index and contents pages, the lock, the resume point), the program folder
// included.
TEST_F(FolderSafetyTest, ANameFromTheRecordNeverLeavesTheFolder) {
    settings.articlePictures = true;
    service.setFile("/alice/photo/p.png", "picture");
    const QString withPicture = QStringLiteral("<img src=\"/alice/photo/p.png\">");
    // Each climbing name lands in the user's folder, the program folder or the one above it;
    // where "bait" is there already, a page that shows a web picture waits for the picture
    // healing, elsewhere a missing page waits for the refetch.
    QList<SampleArticle> articles;
    std::map<QString, QString> climbing;  // by article address
    for (int depth = 1; depth <= 3; ++depth)
        for (const QString& kind : {QStringLiteral("bait"), QStringLiteral("gone")}) {
            const QString id = kind + QString::number(depth);
            articles.append({id, id, withPicture});
            climbing[url(SampleService::articlePath(kUser, id))] =
                QStringLiteral("../").repeated(depth) + id + QStringLiteral(".html");
        }
    service.setUser(kUser, {articles, {}});
    ASSERT_TRUE(backup().summary.complete);
    ASSERT_EQ(filesIn(htmlDir()).size(), qsizetype(articles.size()));
    ASSERT_TRUE(QDir(htmlDir()).removeRecursively());

    const QString recordPath = userDir() + QStringLiteral("/saved.tsv");
    SavedRecord saved(recordPath);
    ASSERT_TRUE(saved.load().ok());
    QByteArray record = readAll(recordPath);
    for (size_t i = 0; i < saved.size(); ++i) {
        const ArticleEntry entry = saved.entry(i);
        const QString name = climbing.at(entry.address);
        record.replace(u'\t' + entry.fileName.toUtf8() + u'\t', u'\t' + name.toUtf8() + u'\t');
        if (name.contains(u"bait"))
            test::writeFile(QDir::cleanPath(htmlDir() + u'/' + name),
                            articlePageBytes(entry.title, withPicture));
    }
    test::writeFile(recordPath, record);
    const auto before = snapshot(dir());
    const QStringList runsKeep = {QStringLiteral("program/config.ini"),
                                  QStringLiteral("program/alice/saved.tsv"),
                                  QStringLiteral("program/alice/alice.html"),
                                  QStringLiteral("program/alice/contents page.html"),
                                  QStringLiteral("program/alice/.korvelin-backup.lock")};
    auto outsideHtml = [&](std::map<QString, QByteArray> files) {
        std::erase_if(files, [&](const auto& f) {
            return f.first.startsWith(u"program/alice/html/") || runsKeep.contains(f.first);
        });
        return files;
    };

    EXPECT_TRUE(backup().summary.complete);
    const VerifyReport report = verify();
    EXPECT_FALSE(report.whole());
    (void)repair(report);
    EXPECT_EQ(outsideHtml(snapshot(dir())), outsideHtml(before));
}

// A name with a folder in it is no name of html/: with html/out a link to a folder outside the
// backup, a record line naming "out/x.html" never has the backup or the repair write through it.
TEST_F(FolderSafetyTest, ANameWithAFolderNeverWritesThroughALinkedSubfolder) {
    service.setUser(kUser, {{SampleArticle{QStringLiteral("x"), QStringLiteral("x"), {}}}, {}});
    ASSERT_TRUE(backup().summary.complete);
    const QString elsewhere = dir() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, htmlDir() + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::remove(htmlDir() + QStringLiteral("/1 x.html")));
    QByteArray record = readAll(recordPath());
    ASSERT_TRUE(record.contains("\t1 x.html\t"));
    test::writeFile(recordPath(), record.replace("\t1 x.html\t", "\tout/x.html\t"));

    (void)backup();
    const VerifyReport report = verify();
    EXPECT_FALSE(report.whole());
    (void)repair(report);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// An album started beside a backup of the same user never removes the backup's temporary files.
TEST_F(FolderSafetyTest, AnAlbumRemovesLeftoversOnlyInItsOwnFolder) {
    service.generate(kUser, 3, 2);
    ASSERT_TRUE(QDir(userDir()).mkpath(QStringLiteral("pic")));
    const QString backupsTemp = userDir() + QStringLiteral("/.korvelin-abcdefgh.part");
    const QString albumsTemp = userDir() + QStringLiteral("/pic/.korvelin-abcdefgh.part");
    test::writeFile(backupsTemp, "a backup writing its contents page");
    test::writeFile(albumsTemp, "left by a killed album");

    test::RecordingSink sink;
    AlbumRun album(appDir(), kUser, settings, sink);
    ASSERT_TRUE(album.prepare().ok());
    album.execute();
    EXPECT_TRUE(album.summary().complete);
    EXPECT_TRUE(QFileInfo::exists(backupsTemp));
    EXPECT_FALSE(QFileInfo::exists(albumsTemp));
}

// A user named "contents" keeps every index document: the contents page has a name no index
// page can have, and an older version's contents.html of another user goes.
TEST_F(FolderSafetyTest, AUserNamedContentsKeepsItsIndexPage) {
    const QString user = QStringLiteral("contents");
    service.generate(user, 3, 0);
    ASSERT_TRUE(backup(user).summary.complete);
    service.addNewArticles(user, {SampleArticle{QStringLiteral("n"), QStringLiteral("新"), {}}});
    ASSERT_TRUE(backup(user).summary.complete);
    const QByteArray index = readAll(appDir() + QStringLiteral("/contents/contents.html"));
    EXPECT_EQ(index.count("<html>"), 2);
    EXPECT_TRUE(QFileInfo::exists(appDir() + QStringLiteral("/contents/contents page.html")));

    service.generate(kUser, 2, 0);
    ASSERT_TRUE(QDir(appDir()).mkpath(kUser));
    const QString legacy = userDir() + QStringLiteral("/contents.html");
    test::writeFile(legacy, test::contentsPage(kUser.toUtf8(), 0, {}));
    const QString users = userDir() + QStringLiteral("/notes.html");
    test::writeFile(users, "<p>the user's own</p>");
    ASSERT_TRUE(backup().summary.complete);
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_TRUE(QFileInfo::exists(users));
}

// A user whose name is one of the program's own files in the backup folder would put a folder
// where that file stands, and every later run of every blog there would fail: refused by the
// core in any case, before anything is made or asked. Names that only look alike are users.
TEST_F(FolderSafetyTest, AUserNamedLikeTheProgramsOwnFilesIsRefused) {
    test::writeFile(appDir() + QStringLiteral("/config.ini"), "[other]\r\nlastURL=keep\r\n");
    for (const char* name : {"config.ini", "CONFIG.INI", "Korvelin.ini", "config.ini.lock",
                             ".korvelin-folders.lock", ".KORVELIN-config.journal", "idhttp.txt"}) {
        SCOPED_TRACE(name);
        const QString user = QString::fromLatin1(name);
        service.generate(user, 2, 0);
        const auto claimed = BackupFolder::claim(appDir(), user);
        ASSERT_FALSE(claimed);
        EXPECT_EQ(claimed.error().code(), Failure::NotAllowed);
        EXPECT_EQ(claimed.error().reason(), words::userNameIsProgramFile(user));
        test::RecordingSink sink;
        EXPECT_FALSE(BackupRun(appDir(), user, settings, sink).prepare());
        EXPECT_FALSE(AlbumRun(appDir(), user, settings, sink).prepare());
    }
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(filesIn(appDir()), QStringList{QStringLiteral("config.ini")});
    EXPECT_EQ(QDir(appDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
    for (const char* name : {"config", "korvelin", "config.init"}) {
        service.generate(QString::fromLatin1(name), 2, 0);
        EXPECT_TRUE(backup(QString::fromLatin1(name)).summary.complete) << name;
    }
}

}  // namespace
