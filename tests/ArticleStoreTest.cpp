// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "archive/IndexPage.h"
#include "backup/ArticleStore.h"
#include "support/Printers.h"

using namespace korvelin;

namespace {

SavedArticle article(int id, const QString& title, const QString& file, const QString& address,
                     bool refetched = false, const QString& date = {}) {
    ArticleEntry entry = ArticleEntry::at(address);
    entry.launchNumber = id;
    entry.title = title;
    entry.fileName = file;
    entry.date = date;
    return {entry, refetched};
}

// Every article comes back as it went in, its date and key too, whether or not its file name,
// address and key could be made again from the title, the first article's folder and the address.
TEST(ArticleStore, EveryArticleComesBackAsItWentIn) {
    const std::vector<SavedArticle> articles = {
        article(1, QStringLiteral("1 第一篇"), QStringLiteral("1 第一篇.html"),
                QStringLiteral("http://h/u/blog/item/a.html"), false,
                QStringLiteral("2026-12-01 08:00")),
        article(2, QStringLiteral("2 a/b"), QStringLiteral("2 ab.html"),
                QStringLiteral("http://h/u/blog/item/b.html")),
        article(3, QStringLiteral("3 同名"), QStringLiteral("3 同名 (2).html"),
                QStringLiteral("http://other/x/c.html"), true),
        article(4, QString(), QStringLiteral(".html"), QStringLiteral("http://h/u/blog/item/")),
        article(5, QStringLiteral("5 ") + QString(70000, u'长'), QStringLiteral("5 长.html"),
                QStringLiteral("no folder at all")),
        article(
            6, QStringLiteral("6 片段"), QStringLiteral("6 片段.html"),
            QStringLiteral("http://h/u/blog/item/f.html#top")),  // a key the address ends without
    };
    ArticleStore store;
    std::vector<PackedArticle> packed;
    for (const SavedArticle& a : articles) packed.push_back(store.pack(a));
    for (size_t i = 0; i < articles.size(); ++i) {
        const SavedArticle back = store.unpack(packed[i]);
        const ArticleEntry& in = articles[i].entry;
        EXPECT_EQ(back.entry.launchNumber, in.launchNumber);
        EXPECT_EQ(back.entry.title, in.title);
        EXPECT_EQ(back.entry.fileName, in.fileName);
        EXPECT_EQ(back.entry.address, in.address);
        EXPECT_EQ(back.entry.key, in.key);
        EXPECT_EQ(back.refetched, articles[i].refetched);
        EXPECT_EQ(back.entry.date, in.date);
    }
}

// Drained in an order other than the one packed, over many chunks, each article still comes back
// whole: no chunk goes while an article after it in that order needs it.
TEST(ArticleStore, DrainedOutOfOrderEveryArticleComesBackWhole) {
    ArticleStore store;
    std::vector<PackedArticle> packed;
    const auto titleOf = [](int id) { return QString::number(id) + u' ' + QString(400, u'文'); };
    const auto addressOf = [](int id) {
        return QStringLiteral("http://h/u/blog/item/%1.html").arg(id);
    };
    for (int id = 1; id <= 3001; ++id)  // about 3.7 MB: four chunks
        packed.push_back(store.pack(
            article(id, titleOf(id), titleOf(id) + QStringLiteral(".html"), addressOf(id))));
    // Neighbours swapped, and the last one packed handed over first.
    std::vector<PackedArticle> order;
    order.push_back(packed.back());
    for (size_t i = 0; i + 2 < packed.size(); i += 2) {
        order.push_back(packed[i + 1]);
        order.push_back(packed[i]);
    }
    std::vector<int> seen;
    store.drain(order, [&](SavedArticle back) {
        const int id = back.entry.launchNumber;
        seen.push_back(id);
        EXPECT_EQ(back.entry.title, titleOf(id));
        EXPECT_EQ(back.entry.address, addressOf(id));
    });
    ASSERT_EQ(seen.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(seen[i], order[i].id);
    EXPECT_EQ(store.textBytes(), 0);
}

}  // namespace
