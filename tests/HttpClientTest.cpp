// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTemporaryFile>
#include <chrono>
#include <future>

#include "http/HttpClient.h"
#include "service/PageAccess.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleArticle;

namespace {

// Runs the HTTP client, and the page layer on top of it, against a local sample service that can
// be told to misbehave, and checks what a caller gets back. A test registers content or a fault
// for a path, fetches it, then looks at the value or the failure and often at the requests the
// service recorded. SetUp builds one PageAccess over the shared client and settings; tests that
// need other settings change them first and then build a PageAccess of their own. Tables of
// faults, size caps and encodings drive parameterised suites on the same fixture.
class HttpClientTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // One attempt per fetch: a fault comes back as its failure at once, and the exact request
        // counts below hold. It is set before PageAccess is built from the settings.
        settings.retries = 0;
        pagesOwner = std::make_unique<PageAccess>(http, settings);
        // Title and body are Chinese, so a page decoded with the wrong charset shows up in the
        // compared text.
        service.setUser(
            QStringLiteral("alice"),
            {{{QStringLiteral("a1"), QStringLiteral("春天"), QStringLiteral("<p>正文</p>")}}, {}});
    }
    QString article() const {
        return url(
            sample::SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("a1")));
    }
    // The bare path, under which faults are registered and requests recorded; article() is the
    // same path as a full address.
    std::string articlePath() const {
        return sample::SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("a1"));
    }

    // The second value is the stall limit of 1 s, the fourth the limit of 300 s on a whole
    // transfer. A service that hangs is therefore given up after about a second.
    HttpClient http{{2, 1, 10, 300, Settings::kServiceUserAgent}};
    // Built in SetUp, once the settings are ready. Declared after http, so it is destroyed before
    // the client it was made with.
    std::unique_ptr<PageAccess> pagesOwner;
    PageAccess& pages() { return *pagesOwner; }
};

TEST_F(HttpClientTest, SendsExactlyTheHeadersOfTheClassicClient) {
    ASSERT_TRUE(pages().pageText(article()));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Accept", "text/html, */*"},
        {"Accept-Encoding", "identity"},
        {"Host", "127.0.0.1:" + std::to_string(service.port())},
        {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
    };
    // The whole list is compared, so an additional or a missing header fails the test just as a
    // wrong value does.
    EXPECT_EQ(requests[0].headers, expected);
}

// One thread's transfers go one after another over the same handle: what one asked for, a Referer
// or no redirects followed, goes no further than that transfer.
TEST_F(HttpClientTest, ATransferLeavesNothingOfItsOwnToTheNext) {
    // The first get stops at this 302; the second follows it to the article. That makes 1 + 2 = 3
    // requests in all.
    service.setFault("/moved", {Fault::Kind::Redirect, 302, QString::fromStdString(articlePath())});
    RequestOptions own;
    own.referer = "http://127.0.0.1/maker";
    own.followRedirects = false;
    auto first = http.get(url("/moved"), own);
    ASSERT_TRUE(first) << first.error().reason().toStdString();
    EXPECT_EQ(first->status, 302);
    auto next = http.get(url("/moved"));
    ASSERT_TRUE(next) << next.error().reason().toStdString();
    EXPECT_EQ(next->status, 200);

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].hasHeader("Referer"));
    // Starts at 1 to cover both hops of the second get, the redirect and its target.
    for (size_t i = 1; i < requests.size(); ++i) EXPECT_FALSE(requests[i].hasHeader("Referer"));
}

TEST_F(HttpClientTest, DecodesGbkPagesAndKeepsBinaryBodiesIntact) {
    auto page = pages().article(article());
    ASSERT_TRUE(page) << page.error().reason().toStdString();
    EXPECT_EQ(page->title, QStringLiteral("春天"));
    EXPECT_TRUE(page->body.contains(QStringLiteral("<p>正文</p>")));

    // The length is given because the data contains NUL bytes: without it the array would end
    // after two bytes. The CR LF pair would show any conversion of line ends.
    const QByteArray binary("\xFF\xD8\0\x01\x80\0\r\n\x1A", 9);
    service.setFile("/alice/pic/item/b.jpg", binary);
    auto bytes = pages().pageBytes(url("/alice/pic/item/b.jpg"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.value(), binary);
}

TEST_F(HttpClientTest, FollowsRedirectsAndNeverSendsCookiesBack) {
    // The requests are /moved, then the article, which sets a cookie, then the article again. The
    // third is the one that would carry the cookie if the client had kept it.
    service.setFault("/moved", {Fault::Kind::Redirect, 302, QString::fromStdString(articlePath())});
    service.setFault(articlePath(), {Fault::Kind::SetCookie});
    auto page = pages().pageText(url("/moved"));
    ASSERT_TRUE(page) << page.error().reason().toStdString();
    EXPECT_TRUE(page->contains(QStringLiteral("春天")));
    ASSERT_TRUE(pages().pageText(article()));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, articlePath());
    for (const auto& r : requests) EXPECT_FALSE(r.hasHeader("Cookie")) << r.path;
}

TEST_F(HttpClientTest, InvalidGbkBytesBecomeReplacementCharacters) {
    service.setFault(articlePath(), {Fault::Kind::InvalidGbk});
    auto page = pages().article(article());
    ASSERT_TRUE(page);
    // The bad bytes turn into U+FFFD and decoding carries on after them, so the real title still
    // ends the string and the body is still found.
    EXPECT_TRUE(page->title.startsWith(QStringLiteral("\uFFFD")));
    EXPECT_TRUE(page->title.endsWith(QStringLiteral("春天")));
    EXPECT_TRUE(page->hasBody);
}

struct FaultCase {
    const char* name;
    Fault fault;
    Failure::Code code;
    // The status the failure reports: the service's own where an answer had begun, hence 200 for a
    // body cut short, and 0 for a reset or a hang.
    int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// HttpClientTest already derives from the GoogleTest base class, so only the parameter interface
// is added; TestWithParam would bring in that base a second time.
class FetchFaultTest : public HttpClientTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FetchFaultTest, EveryFaultIsAFailureWithItsReason) {
    service.setFault(articlePath(), GetParam().fault);
    // A hang that was not cut off would end in the service's own late answer, not in the
    // failure asked for.
    auto page = pages().pageText(article());
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code(), GetParam().code) << page.error().reason().toStdString();
    EXPECT_EQ(page.error().httpStatus(), GetParam().status);
    EXPECT_FALSE(page.error().reason().isEmpty());
}

// The name of a case becomes part of its test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, FetchFaultTest,
    ::testing::Values(FaultCase{"Status500", {Fault::Kind::Status, 500}, Failure::HttpStatus, 500},
                      FaultCase{"Status404", {Fault::Kind::Status, 404}, Failure::HttpStatus, 404},
                      FaultCase{"Reset", {Fault::Kind::Reset}, Failure::Connection, 0},
                      FaultCase{"Truncated", {Fault::Kind::Truncated}, Failure::Truncated, 200},
                      FaultCase{
                          "BrokenChunked", {Fault::Kind::BrokenChunked}, Failure::Truncated, 200},
                      FaultCase{"Hang", {Fault::Kind::Hang}, Failure::Timeout, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RedirectLoopsAndRefusedConnectionsFail) {
    // The path redirects to itself, so no page is ever reached. The client has to stop by itself
    // and say that redirects were the reason.
    service.setFault("/loop", {Fault::Kind::Redirect, 302, QStringLiteral("/loop")});
    auto loop = pages().pageText(url("/loop"));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().code(), Failure::Redirects);

    // Relies on nothing listening on port 1 of the loopback address, so that the connection is
    // refused.
    auto refused = pages().pageText(QStringLiteral("http://127.0.0.1:1/"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), Failure::Connection);
}

TEST_F(HttpClientTest, ManyThreadsShareConnections) {
    // Starts the count at zero, so that it can be compared with 16 * 10 = 160 calls.
    service.clearRequests();
    constexpr int kThreads = 16, kEach = 10;
    std::vector<std::thread> threads;
    std::atomic<int> ok = 0;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Adds 1 for a success and 0 for a failure. The counter is atomic because all the
            // threads add to it.
            for (int i = 0; i < kEach; ++i) ok += bool(pages().pageText(article()));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, kThreads * kEach);
    EXPECT_EQ(service.requestCount(), size_t(kThreads * kEach));
    // A connection is kept for the calls after it: never more connections open than calls under
    // way at once, however the threads interleave.
    EXPECT_GE(service.connectionCount(), 1u);
    EXPECT_LE(service.connectionCount(), size_t(kThreads));
}

// Transfers run on their callers' threads: a cancel must still reach one under way, and every
// call after it.
TEST_F(HttpClientTest, CancelAllEndsATransferUnderWayAndEveryLaterOne) {
    // A client of its own, because cancelAll is final: every later call on it fails too. The
    // longer stall limit of 5 s leaves the cancel time to arrive before a timeout could end the
    // transfer.
    HttpClient client{{5, 5, 10, 300, Settings::kServiceUserAgent}};
    // Shared with the service's thread, which may still hold the hook when the test ends.
    struct Hold {
        std::promise<void> arrived;
        std::promise<void> release;
        // Initialised from release, so it must stay declared after it.
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> first = true;
    };
    auto hold = std::make_shared<Hold>();
    service.setBeforeAnswer([hold](const std::string&) {
        // Only the first request is held. A second one passes straight through, and must, since
        // setting the promise again would throw.
        if (!hold->first.exchange(false)) return;
        hold->arrived.set_value();
        hold->released.wait();
    });
    std::future<Expected<Response>> underWay =
        std::async(std::launch::async, [&] { return client.get(article()); });
    // Waits until the request has reached the service, so that the cancel meets a transfer really
    // under way and not one still to start.
    hold->arrived.get_future().wait();
    client.cancelAll();
    // Collected while the answer is still held back, so the transfer cannot have ended by
    // succeeding.
    const Expected<Response> ended = underWay.get();
    // Released before the assertions: a failing ASSERT returns from the test and would leave the
    // service's thread waiting.
    hold->release.set_value();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().code(), Failure::Cancelled);
    const Expected<Response> later = client.get(article());
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().code(), Failure::Cancelled);
    service.setBeforeAnswer({});
}

// Sets the encoding by field name, so the other fields of Fault keep their defaults.
Fault encoded(QByteArray encoding) {
    Fault f{Fault::Kind::Encoded};
    f.encoding = std::move(encoding);
    return f;
}

TEST_F(HttpClientTest, ADripEndsAtTheWholeTransferDeadline) {
    // A steady drip never trips the 1 s stall limit; only the deadline ends it.
    Fault drip{Fault::Kind::Drip};
    drip.intervalMs = 400;
    service.setFault(articlePath(), drip);
    // The fourth value is the deadline, here 2.5 s. With data every 0.4 s the stall limit of 1 s
    // is not reached.
    HttpClient client({2, 1, 10, 2.5, Settings::kServiceUserAgent});
    PageAccess pages(client, settings);
    const auto started = std::chrono::steady_clock::now();
    auto page = pages.pageText(article());
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code(), Failure::Timeout);
    EXPECT_TRUE(page.error().reason().contains(QStringLiteral("2.5 s limit on a whole transfer")))
        << page.error().reason().toStdString();
    // Shows that the transfer ran up to the deadline and was not ended earlier, say by the stall
    // limit. The 100 ms below 2.5 s allow for timer tolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2400));
}

struct CapCase {
    const char* name;
    Fault fault;
    QString reason;  // what the failure's reason starts with
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class PageCapTest : public HttpClientTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(PageCapTest, APageOverTheCapIsRefusedWithItsReason) {
    // Set before the PageAccess below is built; that local object hides the fixture's pages().
    settings.maxPageBytes = 1024 * 1024;
    PageAccess pages(http, settings);
    service.setFault(articlePath(), GetParam().fault);
    auto page = pages.pageText(article());
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().code(), Failure::TooLarge);
    // Only the beginning is compared, so a case may leave out any detail that follows.
    EXPECT_TRUE(page.error().reason().startsWith(GetParam().reason))
        << page.error().reason().toStdString();
}

// Only the first case declares its length, and 1 << 30 is the 1073741824 in its reason. The others
// must be refused without one. JustOverTheCap is 1048577 bytes, a single byte past the cap of
// 1048576.
INSTANTIATE_TEST_SUITE_P(
    Caps, PageCapTest,
    ::testing::Values(
        // Refused on the header, before the body: a gigabyte takes no time to turn down.
        CapCase{"DeclaredLength", Fault::huge(1LL << 30, true),
                QStringLiteral("body larger than 1 MiB (Content-Length 1073741824)")},
        CapCase{"Chunked", Fault::huge(2 << 20, false), QStringLiteral("body larger than 1 MiB")},
        CapCase{"JustOverTheCap", Fault::huge((1 << 20) + 1, false),
                QStringLiteral("body larger than 1 MiB")},
        CapCase{"GzipBomb", Fault::huge(1LL << 30, false, "gzip"),
                QStringLiteral("body larger than 1 MiB")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, APageAtTheCapIsTaken) {
    settings.maxPageBytes = 1024 * 1024;
    PageAccess pages(http, settings);
    // Exactly 1048576 bytes, equal to the cap: the limit is inclusive, and only a larger body is
    // refused.
    service.setFault(articlePath(), Fault::huge(1 << 20, true));
    auto page = pages.pageText(article());
    ASSERT_TRUE(page) << page.error().reason().toStdString();
    EXPECT_EQ(page->size(), 1 << 20);
}

class PictureFileTest : public HttpClientTest {
protected:
    void SetUp() override {
        HttpClientTest::SetUp();
        ASSERT_TRUE(file.open());
        // 11 bytes repeated 300,000 times make 3,300,000 bytes, a little over 3 MiB. The explicit
        // length keeps the NUL bytes inside the pattern.
        picture = QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11).repeated(300'000);
        service.setFile(kPath, picture);
    }
    // Reads from the start what the client wrote through the descriptor. Reading leaves the
    // position at the end of the file, which a later download into it has to cope with.
    QByteArray written() {
        file.seek(0);
        return file.readAll();
    }

    const std::string kPath = "/alice/pic/item/big.jpg";
    QTemporaryFile file;
    QByteArray picture;
};

TEST_F(PictureFileTest, APictureStreamsIntoTheCallersFile) {
    auto size = pages().downloadTo(url(kPath), file.handle());
    ASSERT_TRUE(size) << size.error().reason().toStdString();
    EXPECT_EQ(size.value(), picture.size());
    EXPECT_EQ(written(), picture);
}

TEST_F(PictureFileTest, ARetryStartsTheFileAfresh) {
    // One retry against a fault that strikes once: the first attempt is cut short and the second
    // is complete.
    settings.retries = 1;
    PageAccess pages(http, settings);
    Fault truncated{Fault::Kind::Truncated};
    truncated.times = 1;
    service.setFault(kPath, truncated);
    ASSERT_TRUE(pages.downloadTo(url(kPath), file.handle()));
    // Had the second attempt written on after the first, the partial picture would stand in front
    // of the whole one.
    EXPECT_EQ(written(), picture);
}

TEST_F(PictureFileTest, FailuresLeaveTheFileToTheCallerAndErrorPagesOutOfIt) {
    settings.maxPictureBytes = 1024 * 1024;
    PageAccess pages(http, settings);
    // 2 MiB without a declared length, so the cap of 1 MiB is met only after part of the body may
    // have been written.
    service.setFault(kPath, Fault::huge(2 << 20, false));
    auto over = pages.downloadTo(url(kPath), file.handle());
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().code(), Failure::TooLarge);
    EXPECT_EQ(over.error().reason(), QStringLiteral("body larger than 1 MiB"));
    EXPECT_LE(written().size(), 1 << 20);  // what came is the caller's to discard

    service.setFault(kPath, {Fault::Kind::Status, 404});
    auto missing = pages.downloadTo(url(kPath), file.handle());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().httpStatus(), 404);
    // The file may still hold bytes of the download before. Empty now means that these were
    // removed and that the body of the 404 was not written in their place.
    EXPECT_TRUE(written().isEmpty());
}

class ContentEncodingTest : public HttpClientTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(ContentEncodingTest, CompressedBodiesAreDecodedThoughIdentityWasAsked) {
    service.setFault(articlePath(), encoded(GetParam()));
    auto page = pages().article(article());
    ASSERT_TRUE(page) << page.error().reason().toStdString();
    EXPECT_EQ(page->title, QStringLiteral("春天"));
    EXPECT_TRUE(page->hasBody);

    const QByteArray binary = QByteArray("\xFF\xD8\0\x01\x80", 5).repeated(1000);
    service.setFile("/alice/pic/item/z.jpg", binary);
    service.setFault("/alice/pic/item/z.jpg", encoded(GetParam()));
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // The file path has to decode as the text path does: the caller's file gets the 5000 original
    // bytes, not the compressed ones.
    auto size = pages().downloadTo(url("/alice/pic/item/z.jpg"), file.handle());
    ASSERT_TRUE(size) << size.error().reason().toStdString();
    file.seek(0);
    EXPECT_EQ(file.readAll(), binary);
    // The request still asked for the body as it is.
    for (const auto& r : service.requests()) EXPECT_EQ(r.header("Accept-Encoding"), "identity");
}

INSTANTIATE_TEST_SUITE_P(Encodings, ContentEncodingTest, ::testing::Values("gzip", "deflate"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(HttpClientTest, AnUndecodableEncodingIsAFailureWithItsReason) {
    // Bytes that are no compressed stream, under a known name and under an unknown one.
    for (const char* encoding : {"x-unknown", "br"}) {
        service.setFault(articlePath(), encoded(encoding));
        auto page = pages().pageText(article());
        ASSERT_FALSE(page) << encoding;
        EXPECT_EQ(page.error().code(), Failure::Encoding) << encoding;
        EXPECT_TRUE(page.error().reason().startsWith(QStringLiteral("undecodable body")))
            << page.error().reason().toStdString();
    }
}

TEST_F(HttpClientTest, DeclaredUtf8IsReadAsUtf8OnlyWhenTheBytesAreUtf8) {
    service.setFault(articlePath(), {Fault::Kind::Utf8Page});
    auto utf8 = pages().article(article());
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->title, QStringLiteral("春天"));
    EXPECT_TRUE(utf8->body.contains(QStringLiteral("<p>正文</p>")));

    // Declared as UTF-8 but sent as GBK: the title still comes out right, so the declaration gives
    // way when the bytes contradict it.
    service.setFault(articlePath(), {Fault::Kind::MislabelledGbk});
    auto gbk = pages().article(article());
    ASSERT_TRUE(gbk);
    EXPECT_EQ(gbk->title, QStringLiteral("春天"));
}

}  // namespace
