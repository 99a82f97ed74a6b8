// SPDX-License-Identifier: GPL-3.0-or-later
// The run's picture store on its own: one request per address however many articles ask, the
// run's bound without a request, a file in place used as it is, and a failure that leaves none.
#include <QDir>
#include <QFile>

#include "fetch/PictureStore.h"
#include "http/HttpClient.h"
#include "support/Files.h"
#include "support/ServiceFixture.h"

using namespace korvelin;
using korvelin::sample::Fault;

namespace {

class PictureStoreTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Each body is the 8-byte PNG signature followed by the file's own path, so no two
        // pictures have the same content and a mix-up would show.
        for (const char* path : {"/p/a.png", "/p/b.png", "/p/c.png"})
            service.setFile(path, QByteArray("\x89PNG\r\n\x1a\n", 8) + path);
    }
    QString folder() const { return dir() + QStringLiteral("/pictures"); }

    // `http` is declared before `pages`, which is built from it; both are constructed before
    // SetUp() runs.
    HttpClient http{PageAccess::httpLimits(settings)};
    PageAccess pages{http, settings};
};

TEST_F(PictureStoreTest, EachAddressIsFetchedOnceHoweverManyAsk) {
    PictureStore store(folder());
    const QString a = url("/p/a.png"), b = url("/p/b.png");
    // Results come back one per address asked, in order and with repeats: four here, of which 0, 2
    // and 3 are the same address.
    const auto got = store.keepAll(pages, {a, b, a, a});
    ASSERT_EQ(got.size(), 4u);
    for (const auto& one : got) ASSERT_TRUE(one.ok()) << one.error().reason().toStdString();
    EXPECT_EQ(got[0].value(), got[2].value());
    EXPECT_NE(got[0].value(), got[1].value());
    ASSERT_TRUE(store.keep(pages, a).ok());
    EXPECT_EQ(requestsOf("/p/a.png"), 1);
    EXPECT_EQ(requestsOf("/p/b.png"), 1);
    // 16 bytes: the signature's 8 and the 8 of "/p/a.png".
    EXPECT_EQ(test::readAll(folder() + u'/' + got[0].value()),
              QByteArray("\x89PNG\r\n\x1a\n/p/a.png", 16));
}

TEST_F(PictureStoreTest, AnAddressOverTheRunsBoundIsRefusedWithoutARequest) {
    // The bound of 1 is used up by the first address, so a second one fails while the first can
    // still be asked for.
    PictureStore store(folder(), nullptr, 1);
    ASSERT_TRUE(store.keep(pages, url("/p/a.png")).ok());
    const auto over = store.keep(pages, url("/p/b.png"));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().code(), Failure::OverBound);
    EXPECT_EQ(requestsOf("/p/b.png"), 0);
    EXPECT_TRUE(store.keep(pages, url("/p/a.png")).ok());  // one already asked for stays
}

TEST_F(PictureStoreTest, AFileInPlaceIsUsedAndOnlyAMissingOneCountsAsMissing) {
    PictureStore first(folder());
    const auto kept = first.keep(pages, url("/p/a.png"));
    ASSERT_TRUE(kept.ok());
    EXPECT_TRUE(first.missingAtFirstAsk(kept.value()));

    // Cleared so that the count of 0 below covers the second store alone.
    service.clearRequests();
    // A new store has seen no address yet, so only the file in the folder can spare it the
    // request.
    PictureStore next(folder());  // a later run
    const auto again = next.keep(pages, url("/p/a.png"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), kept.value());
    EXPECT_FALSE(next.missingAtFirstAsk(kept.value()));
    EXPECT_EQ(requestsOf("/p/a.png"), 0);
}

TEST_F(PictureStoreTest, AFailedDownloadKeepsItsCodeLeavesNoFileAndIsNotAskedAgain) {
    service.setFault("/p/c.png", Fault{Fault::Kind::Status, 404});
    PictureStore store(folder());
    const auto failed = store.keep(pages, url("/p/c.png"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code(), Failure::HttpStatus);
    // Hidden files are listed too, so a partial download left under a dotted name would also be
    // found.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The count is taken rather than assumed to be 1, as one failed ask may make several requests;
    // what matters is that the second ask adds none.
    const int asked = requestsOf("/p/c.png");
    EXPECT_FALSE(store.keep(pages, url("/p/c.png")).ok());
    EXPECT_EQ(requestsOf("/p/c.png"), asked);
}

}  // namespace
