// SPDX-License-Identifier: GPL-3.0-or-later
// What one run takes in stays bounded whatever the service sends: a list that never ends fails
// once it has shown more addresses than MaxArticles, and the resume point stays.
#include "config/IniFile.h"
#include "support/Backups.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"

using namespace korvelin;

namespace {

class RunBoundsTest : public test::ServiceTest {
protected:
    RunBoundsTest() : ServiceTest(sample::SampleService::Options{50, 20}) {}
};

TEST_F(RunBoundsTest, AnEndlessListEndsWithAFailureAtMaxArticles) {
    sample::SampleUser endless;
    endless.endlessList = true;
    service.setUser(QStringLiteral("alice"), endless);
    ASSERT_TRUE(ini::writeValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL",
                                u"http://old/keep")
                    .ok());
    settings.maxArticles = 120;
    const test::BackupResult run = test::runBackup(dir(), QStringLiteral("alice"), settings);
    EXPECT_FALSE(run.summary.complete);
    EXPECT_TRUE(run.log.contains(QStringLiteral(">本次读取的地址超过 120 个上限，停止读取。")));
    EXPECT_LE(run.summary.saved, 120);
    EXPECT_LE(requestsUnder("/blog/index/"), 3 + settings.listLookahead);
    EXPECT_EQ(ini::readValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL").value(),
              QStringLiteral("http://old/keep"));
}

}  // namespace
