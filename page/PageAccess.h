#pragma once

#include "config/Settings.h"
#include "page/Extract.h"
#include "page/HttpClient.h"

#include <QStringList>

namespace korvelin {

// Fetches the service's pages and hands their decoded text to the extractors. Shared by the
// threads of a run: every call is independent.
class PageAccess {
public:
    PageAccess(HttpClient& http, QString blogHost, QString photoHost)
        : http_(http), blogHost_(std::move(blogHost)), photoHost_(std::move(photoHost)) {}

    const QString& blogHost() const { return blogHost_; }
    const QString& photoHost() const { return photoHost_; }
    HttpClient& http() { return http_; }

    // Page text decoded as GBK, whatever the answer declares.
    Fetched<QString> GetHTML(const QString& url);
    Fetched<QStringList> GetURLS(const QString& url);
    Fetched<extract::Article> GetContent(const QString& url);
    Fetched<QStringList> GetPicURLS(const QString& url);
    // Raw bytes, for pictures.
    Fetched<QByteArray> GetBytes(const QString& url);

private:
    HttpClient& http_;
    QString blogHost_;
    QString photoHost_;
};

}  // namespace korvelin
