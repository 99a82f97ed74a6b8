// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <string>

namespace korvelin::sample {

struct SampleArticle {
    QString id;  // the address is /{user}/blog/item/{id}.html
    QString title;
    QString content;  // the article's own HTML; generated from the id when empty
    QString link;     // the href list pages show for it; empty: its own path
    QString date = QStringLiteral("2026-12-01 08:00");  // its page's date line; empty: none
};

// One user's blog and default album as the service shows them.
struct SampleUser {
    QList<SampleArticle> articles;  // newest first
    QStringList albumLinks;         // what follows the photo host in each psrc entry, page order
    // Every list page shows this article (by id) first, then its own share of the others;
    // pages past the end show it alone. Empty: none pinned.
    QString pinnedId;
    // List pages never end: page n links articles "e{n}x{k}" that exist nowhere else and are
    // served on demand; `articles` is not used for the list.
    bool endlessList = false;
    // With endlessList: the least markup a link can have and short addresses, so a page of a
    // given size holds as many links as it can.
    bool terseList = false;
};

// Builds a blog of `articles` articles with Chinese titles and realistic bodies, and an album
// of `pictures` pictures whose bytes are added to `files` (path -> bytes). With
// `articlePictures` every article also shows two pictures of the site's own host: one of its
// own and one it shares with the other articles on its topic (PNGs, added to `files`). With
// `ownPictures` > 0 every article also shows that many small PNGs of the site's host that no
// other article shows.
SampleUser generateUser(const QString& user, int articles, int pictures,
                        std::map<std::string, QByteArray>& files, bool articlePictures = false,
                        int ownPictures = 0);

// A small PNG of one colour, as a browser shows it.
QByteArray samplePng(int width, int height, quint32 rgb);

// The content served for an article that has none of its own: a few kilobytes, stable per id.
QString generatedContent(const QString& id);

// The article's body as the page carries it, from its start marker up to (not including) the
// end marker: what a reader of the page extracts as the body.
QString articleBody(const SampleArticle& article);

}  // namespace korvelin::sample
