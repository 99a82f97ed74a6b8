// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <map>

#include "SampleService.h"
#include "archive/ArticlePage.h"

namespace korvelin::test {

// The article pages a full first backup of `user` writes: file name -> bytes.
inline std::map<QString, QByteArray> articlePages(const sample::SampleService& service,
                                                  const QString& user) {
    std::map<QString, QByteArray> pages;
    const auto articles = service.user(user).articles;
    for (int i = 0; i < articles.size(); ++i) {
        const QString title = QString::number(i + 1) + u' ' + articles[i].title;
        pages[fileNameStem(title) + QStringLiteral(".html")] =
            articlePageBytes(title, sample::articleBody(articles[i]));
    }
    return pages;
}

// korvelin.ini for the CLI in `dir`: both hosts on the service, short retry waits.
inline bool writeCliSettings(const QString& dir, const QString& baseUrl, int jobs = 4) {
    QFile file(dir + QStringLiteral("/korvelin.ini"));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("[Korvelin]\nBlogHost=" + baseUrl.toUtf8() + "\nPhotoHost=" + baseUrl.toUtf8() +
               "\nJobs=" + QByteArray::number(jobs) + "\nRetryDelay=0.01\nTimeout=5\n");
    return true;
}

}  // namespace korvelin::test
