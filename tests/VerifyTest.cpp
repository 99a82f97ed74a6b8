// SPDX-License-Identifier: GPL-3.0-or-later
// verify finds what a backup folder lacks without a request, and --repair fetches exactly that.

#include "archive/ArticlePage.h"
#include "archive/ArticlePictures.h"
#include "archive/FolderCheck.h"
#include "archive/SavedRecord.h"
#include "backup/RepairRun.h"
#include "support/BlogFixture.h"
#include "support/CliRunner.h"
#include "support/Printers.h"
#include "words/ArticleLines.h"
#include "words/CheckLines.h"

using namespace korvelin;
using korvelin::sample::SampleArticle;
using korvelin::sample::SampleService;
using korvelin::test::readAll;
using korvelin::test::snapshot;

namespace {

using test::kUser;

struct Damaging {
    const char* name;
    // Breaks the backup in userDir; the lines verify then prints, with "{url:ID}" standing for
    // an article's address and "{pic:NAME}" for a kept picture's file name.
    std::function<void(const QString& userDir)> damage;
    QStringList problems;
    QStringList refetched;  // the articles a repair asks for, by id
    int pictureRequests;
    friend void PrintTo(const Damaging& d, std::ostream* os) { *os << d.name; }
};

void removeRecordLine(const QString& userDir, const QString& fileName) {
    QFile record(userDir + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = record.readAll().split('\n');
    record.close();
    lines.removeIf([&](const QByteArray& line) { return line.contains(fileName.toUtf8()); });
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    record.write(lines.join('\n'));
}

// The picture two of the three pages show.
void removeSharedPicture(const QString& userDir) {
    QDir pictures(userDir + QStringLiteral("/html/pictures"));
    for (const QString& name : pictures.entryList(QDir::Files))
        if (readAll(pictures.filePath(name)) == "shared picture") pictures.remove(name);
}

// A backup with pictures of three articles, one picture shown by two of them.
class VerifyFixture : public test::BlogTest {
protected:
    void SetUp() override {
        BlogTest::SetUp();
        settings.articlePictures = true;
        service.setFile("/alice/photo/shared.png", "shared picture");
        service.setFile("/alice/photo/own.png", "own picture");
        articles = {
            {QStringLiteral("c"), QStringLiteral("丙"),
             QStringLiteral("<p><img src=\"../../photo/shared.png\"></p>")},
            {QStringLiteral("b"), QStringLiteral("乙 #1"),
             QStringLiteral("<p><img src=\"/alice/photo/own.png\"></p>")},
            {QStringLiteral("a"), QStringLiteral("甲 50% &amp; more"),
             QStringLiteral("<p><img src=\"/alice/photo/shared.png\"></p>")},
        };
        service.setUser(kUser, {articles, {}});
        ASSERT_TRUE(backup().summary.complete);
        pristine = snapshot(htmlDir());
        service.clearRequests();
    }

    QString expand(QString line) const {
        for (const char* id : {"a", "b", "c"})
            line.replace(QStringLiteral("{url:%1}").arg(QLatin1String(id)),
                         articleUrl(QLatin1String(id)));
        for (const char* name : {"shared.png", "own.png"})
            line.replace(QStringLiteral("{pic:%1}").arg(QLatin1String(name)),
                         pictureFileName(url("/alice/photo/" + std::string(name))));
        return line.replace(QStringLiteral("{port}"), QString::number(service.port()));
    }
    QStringList problemLines(const VerifyReport& report) const {
        QStringList lines;
        for (const Damage& d : report.damage) lines << d.line;
        return lines;
    }

    // The articles the service was asked for, by id and sorted, and how many pictures.
    std::pair<QStringList, int> requested() const {
        QStringList articles;
        int pictures = 0;
        for (const auto& r : service.requests()) {
            const QString path = QString::fromStdString(r.path);
            if (path.contains(QStringLiteral("/blog/item/")))
                articles << path.section(u'/', -1).chopped(5);
            else
                ++pictures;
        }
        articles.sort();
        return {articles, pictures};
    }

    QList<SampleArticle> articles;
    std::map<QString, QByteArray> pristine;
};

class VerifyTest : public VerifyFixture, public ::testing::WithParamInterface<Damaging> {};

TEST_P(VerifyTest, FindsTheDamageAndRepairHealsIt) {
    const VerifyReport whole = verifyBackup(BackupFolder(dir(), kUser), true);
    ASSERT_TRUE(whole.whole()) << problemLines(whole).join(u'\n').toStdString();
    EXPECT_EQ(whole.pages, 3);
    EXPECT_EQ(whole.pictures, 2);
    EXPECT_EQ(whole.links, 6);  // three index rows, three contents entries

    GetParam().damage(userDir());
    const VerifyReport damaged = verifyBackup(BackupFolder(dir(), kUser), true);
    QStringList expected;
    for (const QString& line : GetParam().problems) expected << expand(line);
    EXPECT_EQ(problemLines(damaged), expected);
    EXPECT_EQ(service.requestCount(), 0u);  // verify only looks

    test::RecordingSink sink;
    RepairRun repair(dir(), kUser, settings, damaged.damage, sink);
    ASSERT_TRUE(repair.prepare().ok());
    repair.execute();
    EXPECT_EQ(repair.summary().failed, 0) << sink.lines().join(u'\n').toStdString();
    const auto [fetched, pictures] = requested();
    EXPECT_EQ(fetched, GetParam().refetched);
    EXPECT_EQ(pictures, GetParam().pictureRequests);

    const VerifyReport healed = verifyBackup(BackupFolder(dir(), kUser), true);
    EXPECT_TRUE(healed.whole()) << problemLines(healed).join(u'\n').toStdString();
    EXPECT_EQ(snapshot(htmlDir()), pristine);
    SavedRecord record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.load().ok());
    EXPECT_EQ(record.size(), 3u);
}

const QString kPage1 = QStringLiteral("1 丙.html");
const QString kPage2 = QStringLiteral("2 乙 Sharp1.html");
const QString kPage3 = QStringLiteral("3 甲 50% &amp; more.html");

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyTest,
    ::testing::Values(
        Damaging{"DeletedPage",
                 [](const QString& user) { QFile::remove(user + "/html/" + kPage2); },
                 {words::pageMissing(QStringLiteral("html/") + kPage2, QStringLiteral("{url:b}"))},
                 {QStringLiteral("b")},
                 0},
        Damaging{
            "EmptiedPage",
            [](const QString& user) { QFile(user + "/html/" + kPage1).resize(0); },
            {words::pageIncomplete(QStringLiteral("html/") + kPage1, QStringLiteral("{url:c}"))},
            {QStringLiteral("c")},
            0},
        Damaging{
            "PageCutShort",
            [](const QString& user) { QFile(user + "/html/" + kPage3).resize(200); },
            {words::pageIncomplete(QStringLiteral("html/") + kPage3, QStringLiteral("{url:a}"))},
            {QStringLiteral("a")},
            0},
        Damaging{"DeletedPicture",
                 removeSharedPicture,
                 {words::pictureMissing(QStringLiteral("pictures/{pic:shared.png}"),
                                        QStringLiteral("html/") + kPage1),
                  words::pictureMissing(QStringLiteral("pictures/{pic:shared.png}"),
                                        QStringLiteral("html/") + kPage3)},
                 {QStringLiteral("a"), QStringLiteral("c")},
                 1},
        Damaging{"IndexRowWhoseFileIsGone",
                 [](const QString& user) {
                     // Only the index page still knows the article.
                     QFile::remove(user + "/html/" + kPage3);
                     removeRecordLine(user, kPage3);
                 },
                 {words::indexLinkBroken(QStringLiteral("html/") + kPage3,
                                         QStringLiteral("alice.html"))},
                 {QStringLiteral("a")},
                 0},
        Damaging{"DeletedContentsPage",
                 [](const QString& user) { QFile::remove(user + "/contents page.html"); },
                 {words::contentsMissing(QStringLiteral("contents page.html"))},
                 {},
                 0},
        Damaging{
            "PageWithoutItsPictures",
            [](const QString& user) {
                // As a backup without ArticlePictures saved it.
                QFile page(user + "/html/" + kPage2);
                ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
                page.write(articlePageBytes(
                    QStringLiteral("2 乙 #1"),
                    sample::articleBody({QStringLiteral("b"), QString(),
                                         QStringLiteral("<p><img "
                                                        "src=\"/alice/photo/own.png\"></p>")})));
            },
            {QStringLiteral("图片未保存到本地 http://127.0.0.1:{port}/alice/photo/own.png "
                            "(html/2 乙 Sharp1.html)")},
            {},  // the saved text stays: only the pictures are kept
            0}),
    [](const auto& info) { return std::string(info.param.name); });

// Which task keeps a shared picture first decides nothing: every article whose page lacked the
// picture when the repair began is read for its address, and the picture is fetched once. With
// one download slot the tasks run one after the other, so the first has kept the picture before
// the second looks.
TEST_F(VerifyFixture, ARepairReadsEveryArticleThatLackedAPictureWhicheverTaskGoesFirst) {
    settings.jobs = 1;
    removeSharedPicture(userDir());
    const VerifyReport damaged = verifyBackup(BackupFolder(dir(), kUser), true);
    ASSERT_EQ(damaged.damage.size(), 2u);
    test::RecordingSink sink;
    RepairRun repair(dir(), kUser, settings, damaged.damage, sink);
    ASSERT_TRUE(repair.prepare().ok());
    repair.execute();
    EXPECT_TRUE(repair.summary().complete) << sink.lines().join(u'\n').toStdString();
    EXPECT_EQ(requested(), std::pair(QStringList{QStringLiteral("a"), QStringLiteral("c")}, 1));
    EXPECT_EQ(snapshot(htmlDir()), pristine);
    // Pictures added to pages that stayed are not called pages saved again.
    EXPECT_EQ(sink.lines().last(),
              QStringLiteral(">修复完成：补全图片 2 篇，失败 0 篇，目录页已重写。"));
}

// An index page of an older version held a title's "<" as sent, so a row may hold "</tr>"
// before its own end; placed at the edge of the piece verify reads at once, the row is still
// read whole and its broken link found.
TEST_F(VerifyFixture, AnOldIndexRowWithMarkupInItsTitleIsReadWholeAtAPieceEdge) {
    constexpr qsizetype kPiece = qsizetype(1) << 20;  // what verify reads at once
    const QString index = userDir() + QStringLiteral("/alice.html");
    QByteArray page = readAll(index);
    const auto row = [](const QByteArray& href, const QByteArray& title) {
        return "<tr><td><a href=\"http://old.example/\" target=_blank>[原网页]</a></td><td><a "
               "href=\"" +
               href + "\" target=_blank>" + title + "</a></td></tr>\r\n";
    };
    const QByteArray filler = row("http://old.example/", QByteArray(200, 'x'));
    while (page.size() + filler.size() < kPiece - 400) page += filler;
    // The title's "</tr>" ends 20 bytes before the piece does, the row after it.
    const QByteArray lead =
        row("html/gone.html", "").chopped(qsizetype(strlen("</a></td></tr>\r\n")));
    const QByteArray markup = " <tr></tr>";
    page += lead + QByteArray(kPiece - 20 - page.size() - lead.size() - markup.size(), 'y') +
            markup + " and the rest of the title</a></td></tr>\r\n";
    ASSERT_NO_FATAL_FAILURE(test::writeFile(index, page));

    const VerifyReport report = verifyBackup(BackupFolder(dir(), kUser), true);
    EXPECT_EQ(problemLines(report),
              QStringList{words::indexLinkBroken(QStringLiteral("html/gone.html"),
                                                 QStringLiteral("alice.html"))});
}

// The command: problems on stdout, the verdict on stderr, exit 1 until the backup is whole.
TEST_F(VerifyFixture, TheCommandPrintsEachProblemAndExitsOneUntilRepaired) {
    const QStringList verify = {QStringLiteral("verify"), kUser, QStringLiteral("--dir"), dir()};
    test::CliResult r = test::runCli(verify);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_EQ(r.errors, QStringLiteral(">校验完好：文章页 3 篇，图片 2 张，本地链接 6 个。\n"));

    QFile::remove(htmlDir() + u'/' + kPage2);
    const QString problem =
        expand(words::pageMissing(QStringLiteral("html/") + kPage2, QStringLiteral("{url:b}")));
    r = test::runCli(verify);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.lines, QStringList{problem});
    EXPECT_EQ(r.errors, QStringLiteral(">校验未通过：发现 1 处问题；完好的文章页 2 篇，图片 1 张，"
                                       "本地链接 4 个。\n"));

    r = test::runCli(verify + QStringList{QStringLiteral("--repair"), QStringLiteral("--blog-host"),
                                          service.baseUrl()});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(r.lines, (QStringList{problem, words::savedAgain(1, kPage2)}));
    EXPECT_TRUE(
        r.errors.endsWith(QStringLiteral(">修复完成：重新保存 1 篇，失败 0 篇，目录页已重写。\n"
                                         ">校验完好：文章页 3 篇，图片 2 张，本地链接 6 个。\n")))
        << r.errors.toStdString();
    EXPECT_EQ(snapshot(htmlDir()), pristine);

    r = test::runCli(
        {QStringLiteral("verify"), QStringLiteral("bob"), QStringLiteral("--dir"), dir()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.lines, QStringList{QStringLiteral("没有 bob 的备份：%1/bob 不存在").arg(dir())});
}

// A run killed before it wrote the record and the index page leaves pages nothing lists: each is
// damage, and with no address on the page a repair can only name it. Pictures and files that
// are not pages are no such damage.
TEST_F(VerifyFixture, PagesThatNothingListsAreNamedAndNeverCalledWhole) {
    for (const char* name : {"saved.tsv", "alice.html", "contents page.html"})
        ASSERT_TRUE(QFile::remove(userDir() + u'/' + QLatin1String(name)));
    ASSERT_NO_FATAL_FAILURE(test::writeFile(htmlDir() + QStringLiteral("/notes.txt"), "mine"));

    const VerifyReport report = verifyBackup(BackupFolder(dir(), kUser), true);
    QStringList lines = problemLines(report);
    lines.sort();
    const QStringList expected = {QStringLiteral("记录中没有文章页 html/") + kPage1,
                                  QStringLiteral("记录中没有文章页 html/") + kPage2,
                                  QStringLiteral("记录中没有文章页 html/") + kPage3};
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(report.whole());

    test::RecordingSink sink;
    RepairRun repair(dir(), kUser, settings, report.damage, sink);
    ASSERT_TRUE(repair.prepare().ok());
    repair.execute();
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(sink.lines().filter(QStringLiteral("页面上没有它在服务上的地址")).size(), 3);
    EXPECT_FALSE(verifyBackup(BackupFolder(dir(), kUser), true).whole());
    EXPECT_EQ(snapshot(htmlDir()).size(), pristine.size() + 1);  // nothing removed
}

// A record line too long for any article is damage, named by its number; the rest still counts.
TEST_F(VerifyFixture, ARecordLineTooLongIsNamed) {
    QFile record(userDir() + QStringLiteral("/saved.tsv"));
    ASSERT_TRUE(record.open(QIODevice::Append));
    record.write(QByteArray(100 * 1024, 'x') + '\n');
    record.close();
    const VerifyReport report = verifyBackup(BackupFolder(dir(), kUser), true);
    // After the header and the three articles, each with its date line.
    EXPECT_EQ(problemLines(report),
              QStringList{words::recordLineTooLong(8, 64, QStringLiteral("saved.tsv"))});
    EXPECT_EQ(report.pages, 3);
}

}  // namespace
