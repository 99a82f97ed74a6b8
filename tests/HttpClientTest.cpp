#include <chrono>

#include "page/HttpClient.h"
#include "page/PageAccess.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;

namespace {

class HttpClientTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        settings.retries = 0;
        pagesOwner = std::make_unique<PageAccess>(http, settings);
        service.setUser(
            QStringLiteral("alice"),
            {{{QStringLiteral("a1"), QStringLiteral("春天"), QStringLiteral("<p>正文</p>")}}, {}});
    }
    QString article() const {
        return url(
            sample::SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("a1")));
    }
    std::string articlePath() const {
        return sample::SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("a1"));
    }

    HttpClient http{{2, 1}};
    std::unique_ptr<PageAccess> pagesOwner;
    PageAccess& pages() { return *pagesOwner; }
};

TEST_F(HttpClientTest, SendsExactlyTheHeadersOfTheClassicClient) {
    ASSERT_TRUE(pages().GetHTML(article()));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Accept", "text/html, */*"},
        {"Accept-Encoding", "identity"},
        {"Host", "127.0.0.1:" + std::to_string(service.port())},
        {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
    };
    EXPECT_EQ(requests[0].headers, expected);
}

TEST_F(HttpClientTest, DecodesGbkPagesAndKeepsBinaryBodiesIntact) {
    auto page = pages().GetContent(article());
    ASSERT_TRUE(page) << page.error().reason().toStdString();
    EXPECT_EQ(page->title, QStringLiteral("春天"));
    EXPECT_TRUE(page->body.contains(QStringLiteral("<p>正文</p>")));

    const QByteArray binary("\xFF\xD8\0\x01\x80\0\r\n\x1A", 9);
    service.setFile("/alice/pic/item/b.jpg", binary);
    auto bytes = pages().GetBytes(url("/alice/pic/item/b.jpg"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.value(), binary);
}

TEST_F(HttpClientTest, FollowsRedirectsAndNeverSendsCookiesBack) {
    service.setFault("/moved", {Fault::Kind::Redirect, 302, QString::fromStdString(articlePath())});
    service.setFault(articlePath(), {Fault::Kind::SetCookie});
    auto page = pages().GetHTML(url("/moved"));
    ASSERT_TRUE(page) << page.error().reason().toStdString();
    EXPECT_TRUE(page->contains(QStringLiteral("春天")));
    ASSERT_TRUE(pages().GetHTML(article()));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, articlePath());
    for (const auto& r : requests) EXPECT_FALSE(r.hasHeader("Cookie")) << r.path;
}

TEST_F(HttpClientTest, InvalidGbkBytesBecomeReplacementCharacters) {
    service.setFault(articlePath(), {Fault::Kind::InvalidGbk});
    auto page = pages().GetContent(article());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->title.startsWith(QStringLiteral("\uFFFD")));
    EXPECT_TRUE(page->title.endsWith(QStringLiteral("春天")));
    EXPECT_TRUE(page->hasBody);
}

struct FaultCase {
    const char* name;
    Fault fault;
    FetchError::Kind kind;
    int status;
};

class FetchFaultTest : public HttpClientTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FetchFaultTest, EveryFaultIsAFailureWithItsReason) {
    service.setFault(articlePath(), GetParam().fault);
    const auto started = std::chrono::steady_clock::now();
    auto page = pages().GetHTML(article());
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().kind, GetParam().kind) << page.error().reason().toStdString();
    EXPECT_EQ(page.error().httpStatus, GetParam().status);
    EXPECT_FALSE(page.error().reason().isEmpty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FetchFaultTest,
    ::testing::Values(
        FaultCase{"Status500", {Fault::Kind::Status, 500}, FetchError::Kind::HttpStatus, 500},
        FaultCase{"Status404", {Fault::Kind::Status, 404}, FetchError::Kind::HttpStatus, 404},
        FaultCase{"Reset", {Fault::Kind::Reset}, FetchError::Kind::Connection, 0},
        FaultCase{"Truncated", {Fault::Kind::Truncated}, FetchError::Kind::Truncated, 200},
        FaultCase{"BrokenChunked", {Fault::Kind::BrokenChunked}, FetchError::Kind::Truncated, 200},
        FaultCase{"Hang", {Fault::Kind::Hang}, FetchError::Kind::Timeout, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RedirectLoopsAndRefusedConnectionsFail) {
    service.setFault("/loop", {Fault::Kind::Redirect, 302, QStringLiteral("/loop")});
    auto loop = pages().GetHTML(url("/loop"));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().kind, FetchError::Kind::Redirects);

    auto refused = pages().GetHTML(QStringLiteral("http://127.0.0.1:1/"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FetchError::Kind::Connection);
}

TEST_F(HttpClientTest, ManyThreadsShareConnections) {
    std::vector<std::thread> threads;
    std::atomic<int> ok = 0;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) ok += bool(pages().GetHTML(article()));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 160);
}

}  // namespace
