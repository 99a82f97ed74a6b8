// SPDX-License-Identifier: GPL-3.0-or-later
// What one run takes in stays bounded whatever the service sends: a list that never ends fails
// once it has shown more addresses than MaxArticles, and the resume point stays.
#include "config/IniFile.h"
#include "support/BlogFixture.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "words/RunLines.h"

using namespace korvelin;

namespace {

class RunBoundsTest : public test::BlogTest {
protected:
    RunBoundsTest() : BlogTest(sample::SampleService::Options{50, 20}) {}
};

TEST_F(RunBoundsTest, AnEndlessListEndsWithAFailureAtMaxArticles) {
    sample::SampleUser endless;
    endless.endlessList = true;
    service.setUser(QStringLiteral("alice"), endless);
    ASSERT_TRUE(ini::writeValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL",
                                u"http://old/keep")
                    .ok());
    settings.maxArticles = 120;
    const test::BackupResult run = backup();
    EXPECT_FALSE(run.summary.complete);
    EXPECT_TRUE(run.log.contains(words::tooManyAddresses(120)));
    EXPECT_LE(run.summary.saved, 120);
    EXPECT_LE(requestsUnder("/blog/index/"), 3 + settings.listLookahead);
    EXPECT_EQ(ini::readValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL").value(),
              QStringLiteral("http://old/keep"));
}

// Pictures inside articles count against the same bound: a run asks for no more different
// picture addresses than MaxArticles, says so once per article and is not complete.
TEST_F(RunBoundsTest, PicturesOfArticlesStopAtMaxArticles) {
    service.generate(QStringLiteral("alice"), 2, 0, 30);
    settings.articlePictures = true;
    settings.maxArticles = 12;
    const test::BackupResult run = backup();
    EXPECT_FALSE(run.summary.complete);
    EXPECT_EQ(requestsUnder("/photo/"), 12);
    const QStringList bounded =
        run.log.filter(QStringLiteral("本次图片已达上限（over the run's bound of 12 picture"));
    EXPECT_EQ(bounded.size(), 2) << run.log.join(u'\n').toStdString();
    // Both pages are saved, the pictures not fetched keep their addresses on the web.
    EXPECT_EQ(test::filesIn(dir() + QStringLiteral("/alice/html")).size(), 2);
}

}  // namespace
