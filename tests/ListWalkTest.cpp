// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "support/FakeListPages.h"
#include "support/Printers.h"

using namespace korvelin;
using korvelin::test::FakeListPages;

namespace {

struct WalkCase {
    const char* name;
    std::vector<QString> pages;
    int maxPages;
    qsizetype maxLinks;
    bool ok;
    QString launched;  // words, in launch order
    QList<int> fetched;
    bool hole = false;
    int pageSize = 0;  // the ListPageSize setting: 0, learned
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class ListWalkTest : public ::testing::TestWithParam<WalkCase> {};

// Where a walk ends and what it launches, decided page by page.
TEST_P(ListWalkTest, EndsWhereThePagesSay) {
    const WalkCase& c = GetParam();
    FakeListPages pages(c.pages);
    ListPageSize pageSize(c.pageSize);
    const test::WalkEnd end = test::walkFake(pages, {}, c.maxPages, c.maxLinks, &pageSize);
    EXPECT_EQ(end.ok, c.ok);
    EXPECT_EQ(end.launched, c.launched.split(u' ', Qt::SkipEmptyParts));
    EXPECT_EQ(end.fetched, c.fetched);
    EXPECT_EQ(!end.holeNotice.isEmpty(), c.hole) << end.holeNotice.toStdString();
    EXPECT_FALSE(end.missing);
}

constexpr qsizetype kNoBound = 1000000;

INSTANTIATE_TEST_SUITE_P(
    Pages, ListWalkTest,
    ::testing::Values(
        // Two pages in a row without a new link end the list.
        WalkCase{
            "TwoEmptyPagesEndTheList", {"a b", "c"}, 100, kNoBound, true, "a b c", {0, 1, 2, 3}},
        // Past its end the service shows the last page again.
        WalkCase{"ARepeatedLastPageEndsTheList",
                 {"a b", "c", "c", "c"},
                 100,
                 kNoBound,
                 true,
                 "a b c",
                 {0, 1, 2, 3}},
        // A pinned link on every page is launched once and ends nothing.
        WalkCase{"APinnedLinkIsLaunchedOnce",
                 {"p a", "p b", "p c", "p"},
                 100,
                 kNoBound,
                 true,
                 "p a b c",
                 {0, 1, 2, 3, 4}},
        // A page without links before one with links: the walk goes on but is not complete.
        WalkCase{"AnEmptyPageBeforeMoreIsAHole",
                 {"a", "", "b"},
                 100,
                 kNoBound,
                 false,
                 "a b",
                 {0, 1, 2, 3, 4},
                 true},
        WalkCase{"AListLongerThanThePageBoundFails",
                 {"a", "b", "c", "d"},
                 3,
                 kNoBound,
                 false,
                 "a b c",
                 {0, 1, 2}},
        // A page that would take the walk over its bound of links is refused whole.
        WalkCase{
            "APageOverTheLinkBoundIsRefusedWhole", {"a b", "c d"}, 100, 3, false, "a b", {0, 1}},
        WalkCase{"AnEmptyBlogFetchesTwoPages", {}, 100, kNoBound, true, "", {0, 1}},
        // Once a full page is known to hold 3 links, a shorter page is the last: one empty page
        // after it ends the list.
        WalkCase{"AShortPageAndAnEmptyOneEndTheList",
                 {"a b"},
                 100,
                 kNoBound,
                 true,
                 "a b",
                 {0, 1},
                 false,
                 3},
        // After a full page an empty one still needs the page after it: a hole is found.
        WalkCase{"AHoleAfterAFullPageIsStillFound",
                 {"a b c", "", "d e f"},
                 100,
                 kNoBound,
                 false,
                 "a b c d e f",
                 {0, 1, 2, 3, 4},
                 true,
                 3},
        // Page 1, followed by more, shows what a full page holds: page 3 is short, page 4 ends.
        WalkCase{"TheWalkLearnsWhatAFullPageHolds",
                 {"a b c", "d e f", "g h i", "j"},
                 100,
                 kNoBound,
                 true,
                 "a b c d e f g h i j",
                 {0, 1, 2, 3, 4}},
        // A setting larger than what the pages show gives way to them.
        WalkCase{"ASettingTooLargeGivesWayToThePages",
                 {"a b c", "d e f", "g h i", "j"},
                 100,
                 kNoBound,
                 true,
                 "a b c d e f g h i j",
                 {0, 1, 2, 3, 4},
                 false,
                 20}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(ListWalkMissingTest, APage0Answering404IsAMissingListAndEndsTheWalk) {
    FakeListPages pages({"404", "a"});
    const test::WalkEnd end = test::walkFake(pages);
    EXPECT_FALSE(end.ok);
    EXPECT_TRUE(end.missing);
    EXPECT_TRUE(end.launched.isEmpty());
    EXPECT_EQ(end.fetched, QList<int>{0});
}

// The run's decision ends the walk at once, whatever the next pages hold.
TEST(ListWalkStopTest, APageTheRunDeclinesToGoOnFromIsTheLast) {
    FakeListPages pages({"a b", "c d", "e"});
    const test::WalkEnd end = test::walkFake(pages, [](const ListedPage& page) {
        return PageTake{page.fresh, page.number < 1};
    });
    EXPECT_TRUE(end.ok);
    EXPECT_EQ(end.launched, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(end.fetched, (QList<int>{0, 1}));
}

}  // namespace
