// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "backup/BackupRun.h"
#include "http/Pacer.h"
#include "service/HostShare.h"
#include "service/PageAccess.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::Fault;
using korvelin::sample::SampleService;
using korvelin::test::RecordingSink;
using namespace std::chrono_literals;

namespace {

// One row of the retry table: the fault put on a single article, how many retries the settings
// allow, and what must come of it. The first request counts in `requests` too, so 2 retries that
// all fail make 3.
struct RetryCase {
    const char* name;
    Fault fault;
    int retries;
    bool healed;
    size_t requests;  // for the faulty article
};

// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.name;
}

// ServiceTest is a plain fixture, so WithParamInterface is mixed in to supply GetParam().
class RetryTest : public test::ServiceTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, TransientFailuresAreTriedAgainOthersAreNot) {
    service.setUser(QStringLiteral("alice"),
                    {{{QStringLiteral("a"), QStringLiteral("t"), QString()}}, {}});
    const std::string path =
        SampleService::articlePath(QStringLiteral("alice"), QStringLiteral("a"));
    // Only the article's own path is faulty. The list page still answers, so the run always gets
    // as far as launching this one article.
    service.setFault(path, GetParam().fault);
    settings.retries = GetParam().retries;
    RecordingSink sink;
    BackupRun run(dir(), QStringLiteral("alice"), settings, sink);
    ASSERT_TRUE(run.prepare().ok());
    run.execute();
    EXPECT_EQ(run.summary().complete, GetParam().healed);
    size_t tries = 0;
    // Each comparison adds 0 or 1, so list page requests are left out of the count.
    for (const auto& r : service.requests()) tries += r.path == path;
    EXPECT_EQ(tries, GetParam().requests);
    // Only the final outcome makes the task's line.
    EXPECT_EQ(sink.linesStartingWith(QStringLiteral("1 ")).size(), 1);
    // This matches a whole line: a failed article's line also starts with "1 " but must not read
    // exactly "1 t".
    EXPECT_EQ(sink.lines().contains(QStringLiteral("1 t")), GetParam().healed);
}

// Takes the fault by value and returns the changed copy, so a table row can set this one field
// inside its initializer.
Fault times(Fault f, int n) {
    f.times = n;
    return f;
}

// The fault count and the retries together decide each row: TruncatedHeals fails 3 times with 3
// retries, so the last request allowed, the 4th, succeeds. RetriesOff has a fault that would pass
// after one request, but 0 retries leave no second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetryTest,
    ::testing::Values(RetryCase{"ServerErrorHeals", times({Fault::Kind::Status, 500}, 2), 3, true,
                                3},
                      RetryCase{"ResetHeals", times({Fault::Kind::Reset}, 1), 3, true, 2},
                      RetryCase{"TruncatedHeals", times({Fault::Kind::Truncated}, 3), 3, true, 4},
                      RetryCase{"RateLimitHeals",
                                times({Fault::Kind::Status, 429, {}, {}, -1, 1}, 2), 3, true, 3},
                      RetryCase{"GivesUpAfterRetries", {Fault::Kind::Status, 503}, 2, false, 3},
                      RetryCase{"RetriesOff", times({Fault::Kind::Status, 500}, 1), 0, false, 1},
                      RetryCase{"NotFoundIsFinal", {Fault::Kind::Status, 404}, 3, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pacer, ThrottlingHalvesTheLimitPausesEveryoneAndCreepsBack) {
    Pacer pacer(8, {});
    pacer.throttle(0.15);
    EXPECT_EQ(pacer.limit(), 4);
    EXPECT_TRUE(pacer.pausing());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(pacer.acquire());
    // The pause began before `started` was read, so slightly less than the full 150 ms may be left
    // to measure.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 140ms);
    pacer.release(true);
    // From 4 the limit goes to 2, to 1, and then stays at 1.
    pacer.throttle(0);
    pacer.throttle(0);
    pacer.throttle(0);
    EXPECT_EQ(pacer.limit(), 1);  // never below one
    // One success raises the limit from 1 to 2, two more to 3, three more to 4: six in all.
    for (int i = 0; i < 1 + 2 + 3; ++i) {
        ASSERT_TRUE(pacer.acquire());
        pacer.release(true);
    }
    EXPECT_EQ(pacer.limit(), 4);  // one more after as many successes as the limit
}

TEST(Pacer, AtTheLimitRequestsWaitAndStopReleasesThem) {
    std::stop_source stop;
    Pacer pacer(1, stop.get_token());
    // This slot is never released, so only the stop can end the second acquire().
    ASSERT_TRUE(pacer.acquire());
    // The wait loop below also ends when this turns true, so a limit that lets the second caller
    // through fails the test and does not hang it.
    std::atomic<bool> second = false;
    std::thread waiter([&] { second = pacer.acquire(); });
    while (pacer.waiting() == 0 && !second) std::this_thread::yield();  // waiting for the slot
    stop.request_stop();
    waiter.join();
    EXPECT_FALSE(second);
    EXPECT_FALSE(pacer.sleepFor(10));  // returns at once once stopped
}

// --max-rate R: at most R requests in any one-second window, each counted from when it went out
// (a redirect is a request too), as the client's own record of its exchanges dates them: the
// service receives them as far apart, give or take its own delays.
TEST(MaxRate, NoSecondHoldsMoreThanTheRateOfRequests) {
    // Collects the send time of each hop; the lock guards the list while the jobs of a run report
    // their exchanges.
    class SentAt : public ExchangeListener {
    public:
        void onExchange(const CapturedExchange& hops) override {
            std::lock_guard lock(mutex);
            for (const CapturedHop& hop : hops)
                if (!hop.requestHead.isEmpty()) times.push_back(hop.sentAtMicroseconds);
        }
        std::mutex mutex;
        std::vector<qint64> times;
    };
    for (const int rate : {3, 10}) {
        SCOPED_TRACE(rate);
        SampleService service;
        ASSERT_TRUE(service.start());
        service.generate(QStringLiteral("alice"), 2 * rate, 0);
        const auto articles = service.user(QStringLiteral("alice")).articles;
        // Article 0 redirects to article 1, which exists, so the run can still complete while one
        // article costs two requests.
        sample::Fault moved{Fault::Kind::Redirect};
        moved.location = service.baseUrl() + QString::fromStdString(SampleService::articlePath(
                                                 QStringLiteral("alice"), articles[1].id));
        service.setFault(SampleService::articlePath(QStringLiteral("alice"), articles[0].id),
                         moved);
        QTemporaryDir dir;
        Settings settings;
        settings.blogHost = settings.photoHost = service.baseUrl();
        settings.maxRate = rate;
        settings.jobs = 8;
        HostShare host(settings, false);
        SentAt sent;
        // The run must borrow this host through shareHost() below, or its requests would not pass
        // the listener.
        host.http().setListener(&sent);
        RecordingSink sink;
        BackupRun run(dir.path(), QStringLiteral("alice"), settings, sink);
        run.shareHost(&host);
        ASSERT_TRUE(run.prepare().ok());
        run.execute();
        ASSERT_TRUE(run.summary().complete);
        std::vector<qint64>& times = sent.times;
        // Parallel jobs may report their exchanges in another order than they sent them, and the
        // window check needs send order.
        std::sort(times.begin(), times.end());
        // Keeps the loop below from passing on too few requests: at rate 3 there are at least 9,
        // which gives 6 windows to check.
        ASSERT_GT(times.size(), size_t(2 * rate + 2));
        // Any rate + 1 requests in a row must span a full second: at rate 3, request 3 goes out at
        // least 1,000,000 microseconds after request 0.
        for (size_t i = 0; i + rate < times.size(); ++i)
            EXPECT_GE(times[i + rate] - times[i], 1'000'000)
                << "requests " << i << " to " << i + rate << " of " << times.size();
    }
}

}  // namespace
