// SPDX-License-Identifier: GPL-3.0-or-later
#include "album/AlbumRun.h"
#include "album/PictureDownload.h"
#include "service/ServiceAddress.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"
#include "words/ArticleLines.h"
#include "words/RunLines.h"

using namespace korvelin;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;
using korvelin::test::readAll;
using korvelin::test::RecordingSink;

namespace {

// The tail is cut by length alone, not at a slash. In the first link it is a slash, 24 characters
// and .jpg, which makes 29; the 17 characters of the second link are taken whole; in the third the
// tail starts after the dash. The address puts nothing between item and the tail, so the third one
// runs straight on from item.
TEST(PictureTail, LastTwentyNineCharactersOrTheWholeLink) {
    const QString photo = QStringLiteral("http://hiphotos.test");
    struct Case {
        QString url, tail, address;
    } cases[] = {
        {photo + QStringLiteral("/alice/abpic/item/0123456789abcdef01234567.jpg"),
         QStringLiteral("/0123456789abcdef01234567.jpg"),
         photo + QStringLiteral("/alice/pic/item/0123456789abcdef01234567.jpg")},
        {QStringLiteral("http://p.cn/a.jpg"), QStringLiteral("http://p.cn/a.jpg"),
         photo + QStringLiteral("/alice/pic/itemhttp://p.cn/a.jpg")},
        {photo + QStringLiteral("/x-abcdefghij0123456789abcde.jpg"),
         QStringLiteral("abcdefghij0123456789abcde.jpg"),
         photo + QStringLiteral("/alice/pic/itemabcdefghij0123456789abcde.jpg")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service::pictureTail(c.url), c.tail);
        EXPECT_EQ(
            service::pictureAddress(photo, QStringLiteral("alice"), service::pictureTail(c.url)),
            c.address);
    }
    const BackupFolder folder(QStringLiteral("/d"), QStringLiteral("alice"));
    // A .. that stands as a whole segment is refused with either slash, while /a..b/..c only has
    // dots inside its names and passes. The tail goes after pic/ as it stands, hence the double
    // slash in the result.
    EXPECT_FALSE(folder.albumPicture(QStringLiteral("/a/../b")));
    EXPECT_FALSE(folder.albumPicture(QStringLiteral("..\\b")));
    EXPECT_EQ(folder.albumPicture(QStringLiteral("/a..b/..c")),
              QStringLiteral("/d/alice/pic//a..b/..c"));
}

class AlbumRunTest : public test::ServiceTest {
protected:
    // Two pictures fill an album page here, and a page past the last one repeats it instead of
    // coming back empty. A run has to notice that a page brings nothing new to find the end of the
    // album.
    AlbumRunTest()
        : ServiceTest(SampleService::Options{20, 2, SampleService::PastTheEnd::RepeatLast}) {}

    // A new AlbumRun is built on each call, so a second call knows only what the first left on
    // disk. Settings must be changed before the call. prepare() comes before execute(), and the
    // summary is read after both.
    QStringList download(RunSummary* summary = nullptr, bool refresh = false) {
        RecordingSink sink;
        AlbumRun run(dir(), QStringLiteral("alice"), settings, sink, refresh);
        EXPECT_TRUE(run.prepare().ok());
        run.execute();
        if (summary) *summary = run.summary();
        return sink.lines();
    }
    QString picDir() const { return dir() + QStringLiteral("/alice/pic"); }
    QString address(const QString& tail) const {
        return service::pictureAddress(service.baseUrl(), u"alice", tail);
    }
};

TEST_F(AlbumRunTest, DownloadsEveryPictureOfEveryPageBytesUnchanged) {
    service.generate(QStringLiteral("alice"), 0, 5);  // pages of 2, 2 and 1; page 3 repeats page 2
    RunSummary summary;
    const QStringList log = download(&summary);
    EXPECT_TRUE(summary.complete);
    EXPECT_EQ(summary.saved, 5);
    const QStringList links = service.user(QStringLiteral("alice")).albumLinks;
    ASSERT_EQ(filesIn(picDir()).size(), 5);
    for (int i = 0; i < links.size(); ++i) {
        const QString tail = service::pictureTail(service.baseUrl() + links[i]);
        // The number is the picture's place in the album, counted from 1. Only the line's presence
        // is checked, not its place in the log.
        EXPECT_TRUE(log.contains(QStringLiteral("%1 %2").arg(i + 1).arg(address(tail))));
        const QByteArray served =
            service.file(service::pictureAddress({}, u"alice", tail).toStdString());
        EXPECT_TRUE(served.contains('\0'));
        EXPECT_EQ(readAll(picDir() + tail), served);
    }
    int albumPages = 0;
    for (const auto& r : service.requests())
        albumPages += r.path.find("/album/") != std::string::npos;
    // Pages 0-3: page 1, followed by page 2, showed a full page holds 2, so page 2 with 1 is the
    // last and page 3, bringing nothing new, ends the album; perhaps pages fetched ahead,
    // discarded.
    EXPECT_GE(albumPages, 4);
    // Reading ahead may have asked for up to listLookahead - 1 pages beyond page 3: with a
    // lookahead of 3, for instance, 4 to 6 requests pass.
    EXPECT_LE(albumPages, 4 + settings.listLookahead - 1);
}

// All five tails are 29 characters long, so pictureTail returns each as written here, and their
// order in the album gives the numbers 1 to 5 in the log. The first two are saved; the third is
// refused for its name, the fourth fails on saving and the fifth on downloading.
TEST_F(AlbumRunTest, EachOddTailAndFailureEndsAsThePictureRulesSay) {
    const QString standard = QStringLiteral("/0123456789abcdef01234567.jpg");
    const QString noSlash = QStringLiteral("abcdefghij0123456789abcde.jpg");
    const QString escape = QStringLiteral("ab/../../../../../../evil.jpg");
    const QString subFolder = QStringLiteral("/sub/0123456789abcdef0123.jpg");
    const QString missing = QStringLiteral("/ffffffffffffffffffffffff.jpg");
    // The length must be given: without it the array would end at the first zero byte, after two
    // bytes.
    const QByteArray picture("\xFF\xD8\0\0binary\0\r\n", 12);
    service.setUser(QStringLiteral("alice"), {{},
                                              {QStringLiteral("/alice/abpic/item") + standard,
                                               QStringLiteral("/alice/abpic/item-") + noSlash,
                                               QStringLiteral("/alice/abpic/item/") + escape,
                                               QStringLiteral("/alice/abpic/item") + subFolder,
                                               QStringLiteral("/alice/abpic/item") + missing}});
    // The sub-folder picture is served too, so its failure comes from saving it. The missing one
    // is not served, which gives the 404.
    for (const QString& tail : {standard, noSlash, subFolder})
        service.setFile(service::pictureAddress({}, u"alice", tail).toStdString(), picture);
    QDir().mkpath(picDir());
    QFile good(picDir() + missing);
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("good older copy");
    good.close();

    RunSummary summary;
    const QStringList log = download(&summary, /*refresh=*/true);  // the older copy is fetched
    EXPECT_FALSE(summary.complete);
    EXPECT_EQ(summary.saved, 2);
    EXPECT_EQ(summary.failed, 3);
    EXPECT_EQ(readAll(picDir() + standard), picture);
    // This tail has no slash of its own. The file gets one after pic, while the address, checked
    // in the log below, does not.
    EXPECT_EQ(readAll(picDir() + u'/' + noSlash), picture);
    EXPECT_EQ(readAll(picDir() + missing), QByteArray("good older copy"));
    EXPECT_EQ(filesIn(picDir()).size(), 3);
    EXPECT_FALSE(QFileInfo::exists(picDir() + QStringLiteral("/sub")));
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/evil.jpg")));
    EXPECT_TRUE(QFileInfo(dir()).dir().entryList({QStringLiteral("evil.jpg")}).isEmpty());

    EXPECT_TRUE(log.contains(QStringLiteral("1 ") + address(standard)));
    EXPECT_TRUE(log.contains(QStringLiteral("2 ") + address(noSlash)));
    EXPECT_TRUE(
        log.contains(words::saveFailed(3, address(escape), words::pictureNameOutside(escape))));
    // The reason for this failure is left open: the line is built with an empty one, its last
    // three characters are cut off, and exactly one log line must contain the rest.
    EXPECT_EQ(log.filter(words::saveFailed(4, address(subFolder), QString()).chopped(3)).size(), 1);
    EXPECT_TRUE(
        log.contains(words::downloadFailed(5, address(missing), QStringLiteral("HTTP 404"))));
    for (const auto& r : service.requests())
        EXPECT_EQ(r.path.find(".."), std::string::npos) << r.path;
}

TEST_F(AlbumRunTest, ARerunKeepsThePicturesThereAndFetchesOnlyTheMissingOnes) {
    service.generate(QStringLiteral("alice"), 0, 5);
    const QStringList first = download();
    EXPECT_EQ(first.last(),
              QStringLiteral(">相册下载完成：保存 5 张，失败 0 张。文件夹：%1/").arg(picDir()));
    const QStringList links = service.user(QStringLiteral("alice")).albumLinks;
    QStringList tails;
    for (const QString& link : links) tails.append(service::pictureTail(service.baseUrl() + link));

    // One picture gone, one left empty (no picture has no bytes): both are fetched again.
    ASSERT_TRUE(QFile::remove(picDir() + tails[1]));
    // Truncate leaves a file of zero bytes, and the temporary QFile closes at the end of the
    // statement, before the run looks at it.
    QFile(picDir() + tails[3]).open(QIODevice::WriteOnly | QIODevice::Truncate);
    service.clearRequests();
    RunSummary summary;
    QStringList log = download(&summary);
    EXPECT_TRUE(summary.complete);
    EXPECT_EQ(summary.saved, 2);
    EXPECT_EQ(log.last(),
              QStringLiteral(">相册下载完成：保存 2 张，已存在 3 张，失败 0 张。文件夹：%1/")
                  .arg(picDir()));
    for (int i : {0, 2, 4})
        EXPECT_TRUE(log.contains(words::alreadyThere(i + 1, address(tails[i]))));
    QStringList pictures;
    for (const auto& r : service.requests())
        if (r.path.find("/album/") == std::string::npos)
            pictures.append(QString::fromStdString(r.path));
    QStringList fetched = {service::pictureAddress({}, u"alice", tails[1]),
                           service::pictureAddress({}, u"alice", tails[3])};
    // Pictures may be asked for in another order than the album's, so both lists are sorted.
    // Comparing whole lists also catches a picture fetched twice.
    pictures.sort();
    fetched.sort();
    EXPECT_EQ(pictures, fetched);
    for (const QString& tail : tails)
        EXPECT_EQ(readAll(picDir() + tail),
                  service.file(service::pictureAddress({}, u"alice", tail).toStdString()));

    // Everything there: only the album pages are asked for.
    service.clearRequests();
    log = download(&summary);
    EXPECT_EQ(summary.saved, 0);
    for (const auto& r : service.requests())  // album pages only, however many were read ahead
        EXPECT_EQ(r.path.find("/pic/item"), std::string::npos) << r.path;
    EXPECT_EQ(log.last(),
              QStringLiteral(">相册下载完成：保存 0 张，已存在 5 张，失败 0 张。文件夹：%1/")
                  .arg(picDir()));
}

// As a backup of a blog that is not there: no folder or lock stays, no folder is named.
TEST_F(AlbumRunTest, AUserWithoutAnAlbumLeavesNothingBehind) {
    RecordingSink sink;
    AlbumRun run(dir(), QStringLiteral("nobody"), settings, sink, false);
    // prepare() succeeds for a user the service does not know; that there is no album shows only
    // in execute().
    ASSERT_TRUE(run.prepare().ok());
    run.execute();
    EXPECT_FALSE(run.summary().complete);
    EXPECT_EQ(sink.lines(),
              QStringList({words::listMissing(words::noSuchAlbum(QStringLiteral("nobody")),
                                              service::albumPage(service.baseUrl(), u"nobody", 0)),
                           QStringLiteral(">相册下载未完成：保存 0 张，失败 0 张。")}));
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/nobody")));
}

// This user exists but has no pictures, so unlike for the unknown user above the run is complete.
// The exact count of two album pages leaves no room for a picture request.
TEST_F(AlbumRunTest, AnEmptyAlbumLaunchesNothing) {
    service.setUser(QStringLiteral("alice"), {});
    RunSummary summary;
    download(&summary);
    EXPECT_TRUE(summary.complete);
    EXPECT_EQ(summary.saved, 0);
    EXPECT_EQ(service.requestCount(), 2u);  // an empty page ends the album when the next is too
}

}  // namespace

namespace {

// A photo host setting that is not where the album's pictures stand must not end as
// "complete, 0 saved": the run fails, names the host the pictures are on and the setting that
// reaches it.
TEST_F(AlbumRunTest, PicturesOnAnotherHostThanThePhotoHostAreAFailureNamingThatHost) {
    service.generate(QStringLiteral("alice"), 0, 3);
    settings.photoHost = QStringLiteral("http://127.0.0.1:9");
    RunSummary summary;
    const QStringList log = download(&summary);
    EXPECT_FALSE(summary.complete);
    EXPECT_EQ(summary.saved, 0);
    ASSERT_FALSE(log.isEmpty());
    // arg() replaces every %1, so one value fills all three places. The message must stand in the
    // first line of the log, and first() needs a list that is not empty, hence the ASSERT before
    // it.
    EXPECT_TRUE(log.first().contains(QStringLiteral("the pictures are on %1, not on the photo "
                                                    "host http://127.0.0.1:9; set --photo-host "
                                                    "%1 or PhotoHost=%1 in korvelin.ini")
                                         .arg(service.baseUrl())))
        << log.first().toStdString();
}

}  // namespace
