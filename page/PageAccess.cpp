#include "page/PageAccess.h"

#include "page/Gbk.h"

namespace korvelin {

Fetched<QString> PageAccess::GetHTML(const QString& url) {
    auto bytes = http_.get(url);
    if (!bytes) return bytes.error();
    return decodeGbk(bytes.value());
}

Fetched<QStringList> PageAccess::GetURLS(const QString& url) {
    auto page = GetHTML(url);
    if (!page) return page.error();
    return extract::GetURLS(page.value(), blogHost_);
}

Fetched<extract::Article> PageAccess::GetContent(const QString& url) {
    auto page = GetHTML(url);
    if (!page) return page.error();
    return extract::GetContent(page.value());
}

Fetched<QStringList> PageAccess::GetPicURLS(const QString& url) {
    auto page = GetHTML(url);
    if (!page) return page.error();
    return extract::GetPicURLS(page.value(), photoHost_);
}

Fetched<QByteArray> PageAccess::GetBytes(const QString& url) { return http_.get(url); }

}  // namespace korvelin
