// SPDX-License-Identifier: GPL-3.0-or-later
// The sample service's list-page modes and generated pictures that the run tests and the
// benchmark build on.
#include <QSet>

#include "archive/ArticlePictures.h"
#include "http/HttpClient.h"
#include "service/PageAccess.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleService;
using korvelin::sample::SampleUser;

namespace {

// Drives the sample blog service through the program's own HttpClient and PageAccess and checks
// the pages it makes up: pinned and endless lists, faults, and articles with pictures. Each test
// gives the service a user "bob", sets the faults it needs, then reads the pages back and compares
// the addresses, errors or bytes. Full addresses come from url(), so what is compared is exactly
// what a run would go on to fetch.
class SampleServiceTest : public test::ServiceTest {
protected:
    SampleServiceTest() : test::ServiceTest(options()) {}
    // Static because it runs while the base class is being constructed, when no member of this
    // class exists yet.
    static SampleService::Options options() {
        SampleService::Options o;
        // With 3 articles to a page a few articles already span pages: 5 give a page of 3 and a
        // page of 2.
        o.pageSize = 3;
        return o;
    }
    void SetUp() override {
        ServiceTest::SetUp();
        // Set before PageAccess is built from the settings. Without retries a fault reaches the
        // test at its first answer.
        settings.retries = 0;
        pages = std::make_unique<PageAccess>(http, settings);
    }
    QStringList links(int page) {
        auto list = pages->articleLinks(url(SampleService::listPath(QStringLiteral("bob"), page)));
        // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning a list
        // does not allow. A failure gives an empty list.
        EXPECT_TRUE(list) << list.error().reason().toStdString();
        return list ? list.value().toList() : QStringList();
    }
    QString article(const QString& id) {
        return url(SampleService::articlePath(QStringLiteral("bob"), id));
    }

    // Declared before pages, so it is destroyed after the PageAccess built on it.
    HttpClient http{{2, 2, 10, 300, Settings::kServiceUserAgent}};
    std::unique_ptr<PageAccess> pages;
};

TEST_F(SampleServiceTest, APinnedArticleStandsFirstOnEveryListPage) {
    SampleUser site;
    for (int i = 1; i <= 7; ++i) site.articles.append({QStringLiteral("a%1").arg(i), "t", {}});
    // a4 leaves its own place in the order: page 1 starts at a5. The other six fill pages 0 and 1,
    // so page 2 has the pinned article alone.
    site.pinnedId = QStringLiteral("a4");
    service.setUser(QStringLiteral("bob"), site);
    EXPECT_EQ(links(0), (QStringList{article("a4"), article("a1"), article("a2"), article("a3")}));
    EXPECT_EQ(links(1), (QStringList{article("a4"), article("a5"), article("a6"), article("a7")}));
    EXPECT_EQ(links(2), QStringList{article("a4")});
}

TEST_F(SampleServiceTest, AnEndlessListHasNewArticlesOnEveryPage) {
    SampleUser site;
    site.endlessList = true;
    service.setUser(QStringLiteral("bob"), site);
    const QStringList first = links(0);
    const QStringList far = links(100000);
    ASSERT_EQ(first.size(), 3);
    ASSERT_EQ(far.size(), 3);
    EXPECT_NE(first, far);
    auto content = pages->article(far.last());
    ASSERT_TRUE(content) << content.error().reason().toStdString();
    EXPECT_TRUE(content->hasBody);
    EXPECT_FALSE(content->title.isEmpty());
}

TEST_F(SampleServiceTest, AMaintenancePageHasNoListFrame) {
    service.generate(QStringLiteral("bob"), 5, 0);
    service.setFault(SampleService::listPath(QStringLiteral("bob"), 0), {Fault::Kind::Maintenance});
    auto page = pages->pageText(url(SampleService::listPath(QStringLiteral("bob"), 0)));
    // The maintenance page arrives as a successful answer; only the absent list marker tells it
    // from a list.
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->contains(extract::kListMarker));
    EXPECT_EQ(links(1).size(), 2);
}

TEST_F(SampleServiceTest, TheCatchAllFaultHitsEveryPathWithoutOneOfItsOwn) {
    service.generate(QStringLiteral("bob"), 5, 0);
    service.setFault("*", {Fault::Kind::Status, 503, {}, {}, -1, 30});
    service.setFault(SampleService::listPath(QStringLiteral("bob"), 1), {Fault::Kind::Status, 404});
    // Five articles fill pages 0 and 1 only, yet page 2 answers 503 too: the fault comes before
    // the content.
    for (int page : {0, 2}) {
        auto list = pages->articleLinks(url(SampleService::listPath(QStringLiteral("bob"), page)));
        ASSERT_FALSE(list);
        EXPECT_EQ(list.error().httpStatus(), 503);
        EXPECT_EQ(list.error().retryAfterSeconds(), 30);
    }
    auto own = pages->articleLinks(url(SampleService::listPath(QStringLiteral("bob"), 1)));
    ASSERT_FALSE(own);
    EXPECT_EQ(own.error().httpStatus(), 404);
}

TEST_F(SampleServiceTest, GeneratedArticlesShowPicturesOfTheirOwnServedAsPictures) {
    service.generate(QStringLiteral("bob"), 4, 0, 3);
    const QStringList articles = links(0) + links(1);
    ASSERT_EQ(articles.size(), 4);
    // The set drops duplicates, so a shared picture would leave fewer than 4 x 3 = 12.
    QSet<QString> shown;
    for (const QString& address : articles) {
        auto content = pages->article(address);
        ASSERT_TRUE(content) << content.error().reason().toStdString();
        const QList<WebPicture> pictures = webPictures(content->body, address);
        EXPECT_EQ(pictures.size(), 3) << address.toStdString();
        for (const WebPicture& picture : pictures) {
            EXPECT_TRUE(picture.address.startsWith(service.baseUrl() + QStringLiteral("/bob/")))
                << picture.address.toStdString();
            shown.insert(picture.address);
        }
    }
    EXPECT_EQ(shown.size(), 12);  // no picture shared, within an article or across them
    // A QSet has no fixed order, so this may be a different picture in each run.
    auto picture = http.get(*shown.begin(), {.refuseHtml = true});
    ASSERT_TRUE(picture) << picture.error().reason().toStdString();
    EXPECT_EQ(picture->contentType, "image/png");
    EXPECT_TRUE(picture->body.startsWith("\x89PNG\r\n"));
}

}  // namespace
