// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures inside articles: which ones a page shows, the names they are kept under, and a
// backup that keeps them (or, without the setting, leaves the pages as they were).
#include <QCryptographicHash>
#include <QDir>
#include <atomic>

#include "archive/ArticlePage.h"
#include "archive/ArticlePictures.h"
#include "archive/SavedRecord.h"
#include "config/IniFile.h"
#include "support/BlogFixture.h"
#include "support/Printers.h"
#include "words/ArticleLines.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

TEST(ArticlePictures, EveryImgSrcIsReadAsABrowserReadsItAndResolvedAgainstTheArticle) {
    const QString article = QStringLiteral("http://h.test:81/alice/blog/item/x.html");
    struct Case {
        QString html;
        QStringList addresses;
    } cases[] = {
        {QStringLiteral("<img src=\"http://p.test/a.jpg\">"), {"http://p.test/a.jpg"}},
        {QStringLiteral("<IMG SRC='../../photo/b.png' alt=x>"),
         {"http://h.test:81/alice/photo/b.png"}},
        {QStringLiteral("<img alt=\"a > b\" src=/p/c.gif>"), {"http://h.test:81/p/c.gif"}},
        {QStringLiteral("<img\r\n src = \" d.jpg \" />"),
         {"http://h.test:81/alice/blog/item/d.jpg"}},
        {QStringLiteral("<img src=\"//cdn.test/e.jpg\">"), {"http://cdn.test/e.jpg"}},
        {QStringLiteral("<img src=\"f.jpg?w=1&amp;h=2#top\">"),
         {"http://h.test:81/alice/blog/item/f.jpg?w=1&h=2"}},
        {QStringLiteral("<img src=\"图 1.jpg\">"),
         {"http://h.test:81/alice/blog/item/%E5%9B%BE%201.jpg"}},
        {QStringLiteral("<img data-src=\"no.jpg\" src=\"yes.jpg\" src=\"twice.jpg\">"),
         {"http://h.test:81/alice/blog/item/yes.jpg"}},
        {QStringLiteral("<img src=\"data:image/png;base64,AAAA\"><img src=\"ftp://h/g.jpg\">"
                        "<img src=\"javascript:x()\"><img src=\"\"><img src><img srcset=\"s.jpg\">"
                        "<imgx src=\"h.jpg\"><p src=\"i.jpg\">"),
         {}},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const WebPicture& picture : webPictures(c.html, article)) found << picture.address;
        EXPECT_EQ(found, c.addresses) << c.html.toStdString();
    }
}

TEST(ArticlePictures, AKeptPictureIsNamedByItsAddressWithAPlainExtension) {
    const QString address = QStringLiteral("http://p.test/a/B.JPG");
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(pictureFileName(address), hash + QStringLiteral(".jpg"));
    struct Case {
        QString address, extension;
    } cases[] = {
        {QStringLiteral("http://p.test/a/x.tar.gz"), QStringLiteral(".gz")},
        {QStringLiteral("http://p.test/a/x.png?size=big"), QStringLiteral(".png")},
        {QStringLiteral("http://p.test/a/noext"), QString()},
        {QStringLiteral("http://p.test/a.dir/noext"), QString()},
        {QStringLiteral("http://p.test/a/x.j%2Fg"), QString()},
        {QStringLiteral("http://p.test/a/x.ninechars"), QString()},
        {QStringLiteral("http://p.test/a/x..%2F..%2Fevil"), QString()},
    };
    for (const Case& c : cases) {
        const QString name = pictureFileName(c.address);
        EXPECT_EQ(name.mid(40), c.extension) << c.address.toStdString();
        EXPECT_TRUE(isKeptPictureSource(QStringLiteral("pictures/") + name));
    }
}

TEST(ArticlePictures, OnlyTheSrcValuesChange) {
    const QString body = QStringLiteral(
        "<p>a<img class=x src='/p/kept.png' alt=\"k\">b<IMG SRC=lost.png?a=1&amp;b=2>c</p>");
    const QList<WebPicture> pictures =
        webPictures(body, QStringLiteral("http://h.test/alice/blog/item/1.html"));
    ASSERT_EQ(pictures.size(), 2);
    const QString kept = pictureFileName(QStringLiteral("http://h.test/p/kept.png"));
    EXPECT_EQ(withKeptPictures(body, pictures, {QStringLiteral("http://h.test/p/kept.png")}),
              QStringLiteral("<p>a<img class=x src=\"pictures/%1\" alt=\"k\">b<IMG "
                             "SRC=\"http://h.test/alice/blog/item/lost.png?a=1&amp;b=2\">c</p>")
                  .arg(kept));
}

// --- A backup that keeps the pictures -----------------------------------------------------

using test::kUser;

class PicturesBackupTest : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        settings.jobs = 4;
        // Both articles that show the shared picture ask for it at about the same time.
        service.setLatencyMs(30);
        for (const char* name : {"own-c.png", "shared.png", "own-a.jpg", "broken.png"})
            service.setFile(photoPath(name), QByteArray("picture ") + name);
        service.setFault(photoPath("broken.png"), {Fault::Kind::Status, 404});
        articles = {
            {QStringLiteral("c"), QStringLiteral("丙"),
             QStringLiteral("<p><img src=\"%1\"> <img src=\"../../photo/shared.png\"></p>")
                 .arg(photo("own-c.png"))},
            {QStringLiteral("b"), QStringLiteral("乙"),
             QStringLiteral("<p><img src=\"/alice/photo/shared.png\"><img "
                            "src='/alice/photo/broken.png'></p>")},
            {QStringLiteral("a"), QStringLiteral("甲"),
             QStringLiteral("<p><img src=\"../../photo/own-a.jpg\" alt=\"a\"></p><p>文字</p>")},
        };
        service.setUser(kUser, {articles, {}});
    }

    static std::string photoPath(const char* name) { return "/alice/photo/" + std::string(name); }
    QString photo(const char* name) const { return url(photoPath(name)); }
    QString picturesDir() const { return htmlDir() + QStringLiteral("/pictures"); }
    QString kept(const char* name) const {
        return QStringLiteral("pictures/") + pictureFileName(photo(name));
    }
    // The page as saved: the service's body with `from` sources written as `to`.
    QByteArray page(int number, const SampleArticle& a,
                    const QList<std::pair<QString, QString>>& sources = {}) const {
        QString body = sample::articleBody(a);
        for (const auto& [from, to] : sources) body.replace(from, to);
        return articlePageBytes(QString::number(number) + u' ' + a.title, body);
    }
    // How often each path was asked for, pictures and articles alike.
    std::map<std::string, int> requestsByPath() const {
        std::map<std::string, int> counts;
        for (const auto& r : service.requests()) ++counts[r.path];
        return counts;
    }

    QList<SampleArticle> articles;
};

TEST_F(PicturesBackupTest, EachPictureIsKeptOnceAndAFailedOneIsFetchedAgainNextTime) {
    settings.articlePictures = true;
    const test::BackupResult first = backup();

    // The failed picture makes the run incomplete, like a failed article; the others are saved.
    EXPECT_FALSE(first.summary.complete);
    EXPECT_EQ(first.summary.saved, 2);
    EXPECT_EQ(first.summary.failed, 1);
    EXPECT_TRUE(first.log.contains(words::pictureFailed(
        2, photo("broken.png"), false, QStringLiteral("HTTP 404"), articleUrl("b"))))
        << first.log.join(u'\n').toStdString();
    EXPECT_EQ(storedResumePoint(kUser), QString());

    // One request per picture however many articles show it, each kept whole under its name.
    auto counts = requestsByPath();
    for (const char* name : {"own-c.png", "shared.png", "own-a.jpg", "broken.png"})
        EXPECT_EQ(counts[photoPath(name)], 1) << name;
    EXPECT_EQ(filesIn(picturesDir()).size(), 3);
    for (const char* name : {"own-c.png", "shared.png", "own-a.jpg"})
        EXPECT_EQ(readAll(htmlDir() + u'/' + kept(name)), QByteArray("picture ") + name);

    // Only the sources change; the picture that failed keeps its address, written in full.
    EXPECT_EQ(
        readAll(htmlDir() + QStringLiteral("/1 丙.html")),
        page(1, articles[0],
             {{u'"' + photo("own-c.png") + u'"', u'"' + kept("own-c.png") + u'"'},
              {QStringLiteral("\"../../photo/shared.png\""), u'"' + kept("shared.png") + u'"'}}));
    const QByteArray withFailure =
        page(2, articles[1],
             {{QStringLiteral("\"/alice/photo/shared.png\""), u'"' + kept("shared.png") + u'"'},
              {QStringLiteral("'/alice/photo/broken.png'"), u'"' + photo("broken.png") + u'"'}});
    EXPECT_EQ(readAll(htmlDir() + QStringLiteral("/2 乙.html")), withFailure);
    EXPECT_EQ(
        readAll(htmlDir() + QStringLiteral("/3 甲.html")),
        page(3, articles[2],
             {{QStringLiteral("\"../../photo/own-a.jpg\""), u'"' + kept("own-a.jpg") + u'"'}}));
    // Its page is there and listed, so the record holds it as well.
    SavedRecord record(dir() + QStringLiteral("/alice/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(record.size(), 3u);

    // Next time the walk meets the article again: only the missing picture is fetched, and only
    // its src changes in the saved page, even though the article changed on the service since.
    service.clearFaults();
    QList<SampleArticle> changed = articles;
    changed[1].content = QStringLiteral("<p>该文章内容已被修改</p>");
    service.setUser(kUser, {changed, {}});
    service.clearRequests();
    const test::BackupResult second = backup();
    EXPECT_TRUE(second.summary.complete) << second.log.join(u'\n').toStdString();
    counts = requestsByPath();
    // Besides list pages (some read ahead): the article and the picture.
    std::erase_if(counts,
                  [](const auto& c) { return c.first.find("/blog/index/") != std::string::npos; });
    EXPECT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[photoPath("broken.png")], 1);
    QByteArray healed = withFailure;
    healed.replace(photo("broken.png").toUtf8(), kept("broken.png").toUtf8());
    EXPECT_EQ(readAll(htmlDir() + QStringLiteral("/2 乙.html")), healed);
    EXPECT_EQ(filesIn(htmlDir()).size(), 3);  // no second copy of the page
    EXPECT_TRUE(second.links.empty());        // it stands in the index of the first backup
    EXPECT_EQ(storedResumePoint(kUser), articleUrl("c"));

    service.clearRequests();
    EXPECT_TRUE(backup().summary.complete);
    EXPECT_EQ(service.requestCount(), 1u);
}

// The user saves the page while its missing picture is being fetched (in place, or by writing a
// new file and renaming it over): the edit stays, and the page as edited is healed.
TEST_F(PicturesBackupTest, AnEditMadeWhileAPictureIsHealedIsKept) {
    settings.articlePictures = true;
    const QString file = htmlDir() + QStringLiteral("/2 乙.html");
    for (const bool byRename : {false, true}) {
        SCOPED_TRACE(byRename ? "by rename" : "in place");
        ASSERT_TRUE(QDir(dir() + QStringLiteral("/alice")).removeRecursively());
        QFile::remove(dir() + QStringLiteral("/config.ini"));
        service.setFault(photoPath("broken.png"), {Fault::Kind::Status, 404});
        ASSERT_FALSE(backup().summary.complete);
        const QByteArray before = readAll(file);
        QByteArray edited = before;
        edited.replace(edited.indexOf("<p>"), 3, QStringLiteral("<p>我的笔记").toUtf8());

        service.clearFaults();
        std::atomic<int> edits = 0;
        service.setBeforeAnswer([&](const std::string& path) {
            if (path != photoPath("broken.png") || edits++ > 0) return;
            if (byRename) {
                test::writeFile(file + QStringLiteral(".new"), edited);
                QFile::remove(file);
                QFile::rename(file + QStringLiteral(".new"), file);
            } else {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
                f.write(edited);
            }
        });
        const test::BackupResult heal = backup();
        service.setBeforeAnswer({});
        EXPECT_EQ(edits.load(), 1);
        EXPECT_TRUE(heal.summary.complete) << heal.log.join(u'\n').toStdString();
        QByteArray expected = edited;
        expected.replace(photo("broken.png").toUtf8(), kept("broken.png").toUtf8());
        EXPECT_EQ(readAll(file), expected);
    }
}

TEST_F(PicturesBackupTest, WithoutTheSettingPagesAreAsTheServiceServesThem) {
    const test::BackupResult run = backup();
    EXPECT_TRUE(run.summary.complete);
    EXPECT_EQ(readAll(htmlDir() + QStringLiteral("/1 丙.html")), page(1, articles[0]));
    EXPECT_EQ(readAll(htmlDir() + QStringLiteral("/2 乙.html")), page(2, articles[1]));
    EXPECT_EQ(readAll(htmlDir() + QStringLiteral("/3 甲.html")), page(3, articles[2]));
    for (const auto& [path, count] : requestsByPath())
        EXPECT_EQ(path.find("/photo/"), std::string::npos) << path;
    EXPECT_FALSE(QFileInfo::exists(picturesDir()));
}

// The setting given to a backup made without it: the pages saved before, which the walk no
// longer reaches, get their pictures, and the closing line counts them apart.
TEST_F(PicturesBackupTest, PicturesAddedLaterReachThePagesSavedBefore) {
    service.clearFaults();
    ASSERT_TRUE(backup().summary.complete);
    settings.articlePictures = true;
    service.clearRequests();
    const test::BackupResult later = backup();
    EXPECT_TRUE(later.summary.complete) << later.log.join(u'\n').toStdString();
    EXPECT_EQ(later.summary.saved, 0);
    EXPECT_TRUE(later.log.last().startsWith(
        QStringLiteral(">备份完成：保存 0 篇，补全图片 3 篇，失败 0 篇。")))
        << later.log.join(u'\n').toStdString();
    const auto counts = requestsByPath();
    for (const char* name : {"own-c.png", "shared.png", "own-a.jpg", "broken.png"})
        EXPECT_EQ(counts.at(photoPath(name)), 1) << name;
    EXPECT_EQ(
        readAll(htmlDir() + QStringLiteral("/3 甲.html")),
        page(3, articles[2],
             {{QStringLiteral("\"../../photo/own-a.jpg\""), u'"' + kept("own-a.jpg") + u'"'}}));
    EXPECT_TRUE(later.links.empty());  // nothing new for the index page

    // Done once: the next backup finds nothing to add.
    const test::BackupResult again = backup();
    EXPECT_TRUE(again.log.last().startsWith(QStringLiteral(">备份完成：保存 0 篇，失败 0 篇。")))
        << again.log.join(u'\n').toStdString();
}

}  // namespace
