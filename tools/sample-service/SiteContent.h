// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <httplib.h>

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "SampleService.h"
#include "SampleSite.h"

namespace korvelin::sample {

// What the service holds and shows: its users' blogs and albums and its files (pictures), and
// the pages made of them, routed by the request's path. Safe to change while serving.
class SiteContent {
public:
    // `baseUrl` says the service's own address, as album pages and address lists name it.
    SiteContent(SampleService::Options options, std::function<QString()> baseUrl);

    void setUser(const QString& user, SampleUser site);
    void addNewArticles(const QString& user, const QList<SampleArticle>& newestFirst);
    // A generated user and its files.
    void addGenerated(const QString& user, SampleUser site,
                      std::map<std::string, QByteArray> files);
    void setFile(const std::string& path, QByteArray bytes);
    QByteArray file(const std::string& path) const;
    SampleUser user(const QString& user) const;

    // The answer for `target`: a file, a list, article or album page, a blog's front page, or
    // 404.
    void serve(const std::string& target, httplib::Response& res);
    // What the path's own answer is declared as: a picture's, or a page's.
    std::string contentTypeOf(const std::string& target) const;
    // For the benchmark: the addresses of a user's articles ("/_articles/{user}") or pictures
    // ("/_pictures/{user}"), one a line.
    std::string addressList(const std::string& target) const;

private:
    // Under the lock.
    std::optional<std::pair<qsizetype, qsizetype>> pageRange(const QString& pageText,
                                                             qsizetype count, int size) const;
    void listPage(const QString& user, const QString& pageText, httplib::Response& res) const;
    void articlePage(const QString& user, const QString& file, httplib::Response& res) const;
    void albumPage(const QString& user, const QString& pageText, httplib::Response& res) const;
    void indexArticles(const QString& user);

    const SampleService::Options options_;
    const std::function<QString()> baseUrl_;
    mutable std::mutex mutex_;  // guards everything below
    std::map<QString, SampleUser> users_;
    // Where each article id first stands in its user's list: a 100,000-article blog is served
    // without a scan per request. Rebuilt whenever a user's articles change.
    std::map<QString, QHash<QString, qsizetype>> articleIndex_;
    std::map<std::string, QByteArray> files_;
};

// The site's own name, after the last "_" of every page title.
extern const QString kSiteName;

// `text` as the service's pages carry it.
std::string gbk(const QString& text);

}  // namespace korvelin::sample
