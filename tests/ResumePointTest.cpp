// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "archive/SavedRecord.h"
#include "backup/ResumePoint.h"
#include "support/Entries.h"
#include "support/FakeListPages.h"
#include "support/Printers.h"

using namespace korvelin;
using korvelin::test::FakeListPages;

namespace {

struct ResumeCase {
    const char* name;
    QString stored;     // the point of the last complete backup; empty: none
    const char* saved;  // the record's links, oldest first; nullptr: no record could be read
    std::vector<QString> pages;
    QString launched;  // words, in launch order
    QList<int> fetched;
    QString newest;  // the point a complete run stores
};

void PrintTo(const ResumeCase& c, std::ostream* os) {
    *os << c.name;
}

// The record of earlier backups, a day apart, oldest first, as a run reads it from `folder`.
std::unique_ptr<SavedRecord> recordOf(const QString& links, const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("saved.tsv"));
    SavedRecord written(path);
    const QDateTime first(QDate(2024, 1, 1), QTime(12, 0));
    int day = 0;
    for (const QString& link : links.split(u' ', Qt::SkipEmptyParts))
        written.add(
            test::recorded(first.addDays(day++), link, link + QStringLiteral(".html"), link));
    EXPECT_TRUE(written.save().ok());
    auto record = std::make_unique<SavedRecord>(path);
    EXPECT_TRUE(record->load().ok());
    return record;
}

class ResumePointTest : public ::testing::TestWithParam<ResumeCase> {};

// The walk as a backup decides it: links the record lacks are launched, up to the point.
TEST_P(ResumePointTest, DecidesWhereTheWalkEndsAndWhatItStores) {
    const ResumeCase& c = GetParam();
    const QTemporaryDir folder;
    const std::unique_ptr<SavedRecord> record = c.saved ? recordOf(c.saved, folder) : nullptr;
    ResumePoint resume(c.stored, record.get(), [](const QString&) {});
    const auto wanted = [&record](const QString& link) {
        return !record || !record->contains(link);
    };
    FakeListPages pages(c.pages);
    const test::WalkEnd end =
        test::walkFake(pages, [&](const ListedPage& page) { return resume.onPage(page, wanted); });
    EXPECT_EQ(end.launched, c.launched.split(u' ', Qt::SkipEmptyParts));
    EXPECT_EQ(end.fetched, c.fetched);
    EXPECT_EQ(resume.newest(), c.newest);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ResumePointTest,
    ::testing::Values(
        ResumeCase{
            "NoPointWalksTheWholeList", {}, nullptr, {"a b", "c"}, "a b c", {0, 1, 2, 3}, "a"},
        ResumeCase{"TheWalkEndsAtThePoint", "c", "c d", {"a b c d", "e"}, "a b", {0}, "a"},
        ResumeCase{"ThePointOnALaterPage", "d", "d e", {"a b", "c d e"}, "a b c", {0, 1}, "a"},
        // Unsaved links behind the point: the next page, fetched alone, settles it. Not shown
        // there again, the point stands where its date puts it; the page is still taken.
        ResumeCase{"UnsavedLinksBehindThePointAreFetched",
                   "c",
                   "c",
                   {"a c x", "y", "z"},
                   "a x y",
                   {0, 1},
                   "a"},
        // Shown again on the next page, the point is pinned: the walk goes on.
        ResumeCase{"APinnedPointIsWalkedPast",
                   "p",
                   "b p",
                   {"p a b", "p c", "d"},
                   "a c d",
                   {0, 1, 2, 3, 4},
                   "a"},
        // Without the record nothing counts as saved: every link behind the point waits for
        // the next page.
        ResumeCase{"WithoutTheRecordTheNextPageDecides",
                   "c",
                   nullptr,
                   {"a b c d", "e"},
                   "a b d e",
                   {0, 1},
                   "a"},
        // A pinned link first on page 0 is never stored as the point.
        ResumeCase{
            "APinnedFirstLinkIsNotStored", {}, "", {"p a", "p b"}, "p a b", {0, 1, 2, 3}, "a"},
        // One empty answer for page 0 does not make the next backup walk the whole list.
        ResumeCase{"AnEmptyFirstPageKeepsThePoint", "c", "c", {}, "", {0, 1}, "c"},
        ResumeCase{"AnEmptyBlogStoresNoPoint", {}, "", {}, "", {0, 1}, ""}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

// The point stored is the first link of page 0 that is neither pinned (shown on a later page
// too) nor dated by the record at or before the old point.
TEST(ResumePointChoice, IsTheNewestStandingArticle) {
    QTemporaryDir dir;
    SavedRecord record(dir.filePath(QStringLiteral("saved.tsv")));
    ASSERT_TRUE(record.load().ok());
    const QDateTime early(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    record.add(test::recorded(early, QStringLiteral("http://h/u/blog/item/old.html"),
                              QStringLiteral("o.html"), {}));
    record.add(test::recorded(early, QStringLiteral("http://h/u/blog/item/point.html"),
                              QStringLiteral("p.html"), {}));
    ASSERT_TRUE(record.save().ok());
    auto link = [](const char* id) {
        return QStringLiteral("http://h/u/blog/item/%1.html").arg(QLatin1String(id));
    };
    const auto all = [](const QString&) { return true; };

    struct Case {
        const char* name;
        QString stored;
        QList<ListedPage> pages;
        QString newest;
    } cases[] = {
        {"PinnedFirst",
         {},
         {{0, {link("pin"), link("n2"), link("n1")}, {}}, {1, {link("a")}, {link("pin")}}},
         link("n2")},
        {"OlderPinnedSavedBefore",
         link("point"),
         {{0, {link("old"), link("n1"), link("point")}, {}}},
         link("n1")},
        {"Plain", {}, {{0, {link("n2"), link("n1")}, {}}, {1, {}, {}}}, link("n2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumePoint point(c.stored, &record, [](const QString&) {});
        for (const ListedPage& page : c.pages) (void)point.onPage(page, all);
        EXPECT_EQ(point.newest(), c.newest);
    }
}

}  // namespace
