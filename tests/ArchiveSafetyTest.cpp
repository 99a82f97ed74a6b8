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
#include "backup/RepairRun.h"
#include "support/Backups.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::snapshot;

namespace {

const QString kUser = QStringLiteral("alice");

class ArchiveSafetyTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("program")));
    }
    // The program folder sits one level down, so that "outside" has a place to be.
    QString appDir() const { return dir() + QStringLiteral("/program"); }
    QString userDir() const { return appDir() + u'/' + kUser; }
    QString htmlDir() const { return userDir() + QStringLiteral("/html"); }
    test::BackupResult backup(const QString& user = kUser) {
        return test::runBackup(appDir(), user, settings);
    }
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
TEST_F(ArchiveSafetyTest, KeepingPicturesNeverReplacesTheSavedText) {
    settings.articlePictures = 1;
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
TEST_F(ArchiveSafetyTest, AnEditedPageIsNeverTakenOverByANewArticle) {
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
    EXPECT_EQ(next.links[0].localURL, localURLFor(QStringLiteral("1 随笔 (2).html")));
    EXPECT_EQ(readAll(page), edited);
    SavedRecord record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(record.addressOfFile(QStringLiteral("1 随笔.html")),
              url(SampleService::articlePath(kUser, QStringLiteral("old"))));
    EXPECT_EQ(record.addressOfFile(QStringLiteral("1 随笔 (2).html")),
              url(SampleService::articlePath(kUser, QStringLiteral("new"))));
    EXPECT_TRUE(verify().whole());
}

// A file name in saved.tsv that climbs out of html/ is never read or written, by backup,
// verify or repair, and no byte outside the program folder changes.
TEST_F(ArchiveSafetyTest, ANameFromTheRecordNeverLeavesTheFolder) {
    settings.articlePictures = 1;
    service.setFile("/alice/photo/p.png", "picture");
    service.setUser(kUser, {{SampleArticle{QStringLiteral("a"), QStringLiteral("甲"),
                                           QStringLiteral("<img src=\"/alice/photo/p.png\">")}},
                            {}});
    ASSERT_TRUE(backup().summary.complete);
    // Outside: a page that shows a web picture, as bait for the picture healing.
    const QString victim = dir() + QStringLiteral("/victim.html");
    test::writeFile(victim, articlePageBytes(QStringLiteral("v"),
                                             QStringLiteral("<img src=\"/alice/photo/p.png\">")));
    const QString recordPath = userDir() + QStringLiteral("/saved.tsv");
    QByteArray record = readAll(recordPath);
    record.replace("\t1 甲.html\t", "\t../../victim.html\t");
    test::writeFile(recordPath, record);
    ASSERT_TRUE(QFile::remove(htmlDir() + QStringLiteral("/1 甲.html")));
    const auto before = snapshot(dir());
    auto outside = [&](std::map<QString, QByteArray> files) {
        std::erase_if(files, [](const auto& f) { return f.first.startsWith(u"program/"); });
        return files;
    };

    EXPECT_TRUE(backup().summary.complete);
    const VerifyReport report = verify();
    EXPECT_FALSE(report.whole());
    (void)repair(report);
    EXPECT_EQ(outside(snapshot(dir())), outside(before));
}

// An album started beside a backup of the same user never removes the backup's temporary files.
TEST_F(ArchiveSafetyTest, AnAlbumRemovesLeftoversOnlyInItsOwnFolder) {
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
TEST_F(ArchiveSafetyTest, AUserNamedContentsKeepsItsIndexPage) {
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
    test::writeFile(legacy, contentsPageBytes(kUser, {}));
    const QString users = userDir() + QStringLiteral("/notes.html");
    test::writeFile(users, "<p>the user's own</p>");
    ASSERT_TRUE(backup().summary.complete);
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_TRUE(QFileInfo::exists(users));
}

}  // namespace
