// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "run/LaunchList.h"
#include "support/Printers.h"

using namespace korvelin;

namespace {

// Feeds 5000 adds drawn from 3000 distinct links, so the adds from i = 3000 on repeat n = 0 to
// 1999 and must be refused, then drains the list and compares links and numbers with what was
// accepted.
TEST(LaunchListTest, KeepsEachLinkOnceInOrderAndHandsThemOutUntilClosed) {
    LaunchList list;
    std::vector<QString> added;
    for (int i = 0; i < 5000; ++i) {
        // Most share the first link's folder, which is stored once; some do not.
        const int n = i % 3000;
        const QString link = n % 7 == 3 ? QStringLiteral("http://other/%1").arg(n)
                                        : QStringLiteral("http://h/u/blog/item/%1.html").arg(n);
        const bool isNew = list.add(link);
        EXPECT_EQ(isNew, i < 3000);
        if (isNew) added.push_back(link);
    }
    EXPECT_EQ(list.size(), 3000);
    EXPECT_TRUE(list.contains(QStringLiteral("http://h/u/blog/item/2998.html")));
    EXPECT_FALSE(list.contains(QStringLiteral("http://h/u/blog/item/3000.html")));
    EXPECT_FALSE(list.contains(QStringLiteral("http://h/u/blog/item/")));
    // Link 3 went to the other host, since 3 % 7 == 3, so this folder must not claim its number.
    EXPECT_FALSE(list.contains(QStringLiteral("http://h/u/blog/item/3.html")));
    EXPECT_TRUE(list.contains(QStringLiteral("http://other/3")));
    EXPECT_TRUE(list.add(QString()));  // the empty link counts once like any other
    EXPECT_FALSE(list.add(QString()));

    // The loop below ends only when take() gives nothing; with the empty link added last, the
    // numbers run from 0 to 3000.
    list.close();
    int expected = 0;
    while (auto next = list.take()) {
        EXPECT_EQ(next->second, next->first < 3000 ? added[size_t(next->first)] : QString());
        EXPECT_EQ(next->first, expected++);
    }
    EXPECT_EQ(expected, 3001);
}

}  // namespace
