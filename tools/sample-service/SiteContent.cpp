// SPDX-License-Identifier: GPL-3.0-or-later
#include "SiteContent.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "service/Gbk.h"
#include "service/ServiceAddress.h"

namespace korvelin::sample {

// Keeps users, an article index and stored files in memory behind one mutex and builds blog pages
// from them on request. serve() takes the lock, then answers with a stored file or hands over to a
// page builder. The private builders rely on that lock and must not call a public method that
// takes it, as one thread cannot lock a std::mutex twice. Whoever changes a user's articles
// rebuilds the index before unlocking, because articlePage() uses its positions unchecked.
// baseUrl_ is called with the lock held, so it must not call back into this object either.
const QString kSiteName = QStringLiteral("示例博客");

std::string gbk(const QString& text) {
    // The size is passed on, so the copy does not depend on a terminating null.
    const QByteArray bytes = encodeGbk(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

namespace {

// A file's Content-Type: generated PNGs as what they are, everything else as the album's JPEGs.
std::string pictureType(const std::string& path) {
    // The suffix is compared case-sensitively: "/a.png" is a PNG, "/a.PNG" falls to JPEG.
    return path.ends_with(".png") ? "image/png" : "image/jpeg";
}

// Made from the id alone, with nothing stored, so the list that links an endless article and the
// page that shows it agree on the title.
SampleArticle endlessArticle(const QString& id) {
    return {id, QStringLiteral("无尽的一篇 %1").arg(id), QString()};
}

}  // namespace

// baseUrl is only stored here and first called when an album page or address list needs it, so the
// address may be settled after construction.
SiteContent::SiteContent(SampleService::Options options, std::function<QString()> baseUrl)
    : options_(std::move(options)), baseUrl_(std::move(baseUrl)) {}

// Replaces whatever the user had. The list and its index change under one lock, so no request can
// pair old positions with the new articles.
void SiteContent::setUser(const QString& user, SampleUser site) {
    std::lock_guard lock(mutex_);
    users_[user] = std::move(site);
    indexArticles(user);
}

void SiteContent::addNewArticles(const QString& user, const QList<SampleArticle>& newestFirst) {
    std::lock_guard lock(mutex_);
    auto& articles = users_[user].articles;
    // Prepending moves the older articles: after two new ones, the article at 0 stands at 2. That
    // is why the whole index is rebuilt. An unknown user is created by the lookup above.
    articles = newestFirst + articles;
    indexArticles(user);
}

void SiteContent::addGenerated(const QString& user, SampleUser site,
                               std::map<std::string, QByteArray> files) {
    // User and files go in under the same lock, so no request sees the new articles without their
    // pictures.
    std::lock_guard lock(mutex_);
    users_[user] = std::move(site);
    indexArticles(user);
    // merge() moves the entries over without copying the bytes. A path that files_ already holds
    // keeps its present bytes, unlike in setFile().
    files_.merge(files);
}

// Keys are percent-decoded paths with their leading slash, as serve() looks them up: "/a b.png"
// answers a request for "/a%20b.png". An existing file is replaced.
void SiteContent::setFile(const std::string& path, QByteArray bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(bytes);
}

// An unknown path gives an empty array, which a caller cannot tell from an empty file.
QByteArray SiteContent::file(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    return it == files_.end() ? QByteArray() : it->second;
}

// Returned by value, so the caller can use it after the lock is released. The name must match
// exactly here; only serve() ignores case.
SampleUser SiteContent::user(const QString& user) const {
    std::lock_guard lock(mutex_);
    auto it = users_.find(user);
    return it == users_.end() ? SampleUser{} : it->second;
}

void SiteContent::indexArticles(const QString& user) {
    QHash<QString, qsizetype>& index = articleIndex_[user];
    index.clear();
    const auto& articles = users_[user].articles;
    // Runs backwards because insert() overwrites: with one id at positions 2 and 5, 5 goes in
    // first and 2 replaces it, so the first occurrence wins.
    for (qsizetype i = articles.size() - 1; i >= 0; --i) index.insert(articles[i].id, i);
}

// Looks only at whether a file is stored, with the same decoded key as serve(). Pages and unknown
// paths alike are "text/html".
std::string SiteContent::contentTypeOf(const std::string& target) const {
    const std::string decoded =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(target)).toStdString();
    std::lock_guard lock(mutex_);
    return files_.count(decoded) ? pictureType(decoded) : "text/html";
}

// Routes on the raw request target: the album segment is percent-encoded GBK, which a
// decoded path would garble; user names are percent-decoded as UTF-8.
void SiteContent::serve(const std::string& target, httplib::Response& res) {
    // Split before decoding, so an encoded slash (%2F) stays inside its segment.
    // "/ann/blog/index/0" gives five parts, the first empty; a trailing slash would add one more
    // and miss the routes below.
    QStringList parts = QString::fromLatin1(target).split(u'/');
    const QString album = parts.size() > 3 ? parts[3] : QString();
    for (QString& part : parts) part = QUrl::fromPercentEncoding(part.toLatin1());
    // parts[0] is empty: the target begins with a slash.
    std::lock_guard lock(mutex_);
    const std::string decoded =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(target)).toStdString();
    // Files come first, so a stored path hides a page at the same address.
    if (auto it = files_.find(decoded); it != files_.end()) {
        res.set_content(it->second.toStdString(), pictureType(decoded));
        return;
    }
    // User names are matched without regard to case; pages show the name as registered.
    if (parts.size() > 1 && !users_.count(parts[1]))
        for (const auto& [name, site] : users_)
            if (name.compare(parts[1], Qt::CaseInsensitive) == 0) parts[1] = name;
    if (parts.size() == 5 && parts[2] == u"blog" && parts[3] == u"index")
        return listPage(parts[1], parts[4], res);
    if (parts.size() == 5 && parts[2] == u"blog" && parts[3] == u"item")
        return articlePage(parts[1], parts[4], res);
    // The raw segment is compared without regard to case because percent escapes may be written in
    // either, as %C4 or %c4.
    if (parts.size() == 6 && parts[2] == u"album" && parts[4] == u"index" &&
        album.compare(QLatin1String(service::kDefaultAlbumSegment), Qt::CaseInsensitive) == 0)
        return albumPage(parts[1], parts[5], res);
    if (parts.size() == 3 && parts[2] == u"blog") {
        res.set_content(gbk(QStringLiteral("<html><head><title>%1的博客</title></head>"
                                           "<body>欢迎</body></html>")
                                .arg(parts[1])),
                        "text/html");
        return;
    }
    res.status = 404;
    res.set_content("<html><body>not found</body></html>", "text/html");
}

// The items [first, last) that page `pageText` of a list of `count` shows, `size` per page;
// nullopt when the page number is no number. Pages past the end are empty or repeat the last.
std::optional<std::pair<qsizetype, qsizetype>> SiteContent::pageRange(const QString& pageText,
                                                                      qsizetype count,
                                                                      int size) const {
    bool ok = false;
    qsizetype page = pageText.toInt(&ok);
    if (!ok || page < 0) return std::nullopt;
    // A size of 0 or less becomes 1, which also keeps the division below from dividing by zero.
    size = std::max(1, size);
    // Rounds up. With 45 items at 20 a page there are 3 pages, counted from 0: page 2 is [40, 45).
    // Page 7 becomes page 2 under RepeatLast, otherwise both ends are cut to 45 and the range is
    // empty. An empty list has no last page, hence the check for pages > 0.
    const qsizetype pages = (count + size - 1) / size;
    if (page >= pages && options_.pastTheEnd == SampleService::PastTheEnd::RepeatLast && pages > 0)
        page = pages - 1;
    return std::pair{std::min(count, page * size), std::min(count, (page + 1) * size)};
}

void SiteContent::listPage(const QString& user, const QString& pageText,
                           httplib::Response& res) const {
    auto site = users_.find(user);
    if (site == users_.end()) {
        res.status = 404;
        return;
    }
    const SampleUser& u = site->second;
    QList<SampleArticle> shown;
    if (u.endlessList) {
        bool ok = false;
        // Any non-negative page number that fits 64 bits has articles here; pageRange() and
        // pastTheEnd play no part.
        const qint64 page = pageText.toLongLong(&ok);
        if (!ok || page < 0) {
            res.status = 404;
            return;
        }
        if (u.terseList) {
            // Short relative links and nothing else: ~60 bytes a link.
            QByteArray html = "<html><body><div class=tit>list</div>";
            // The link is relative to the list page: from /ann/blog/index/3, "../item/e3x4.html"
            // leads to /ann/blog/item/e3x4.html, an id that articlePage() recognises. The page is
            // plain ASCII and needs no GBK step.
            const QByteArray prefix =
                "<div class=tit><a href=\"../item/e" + QByteArray::number(page) + 'x';
            for (int k = 0; k < std::max(1, options_.pageSize); ++k)
                html += prefix + QByteArray::number(k) + ".html\">x</a></div>";
            html += "</body></html>";
            res.set_content(html.toStdString(), "text/html");
            return;
        }
        // Page number and place on the page make the id, so page 3 starts with e3x0 and no two
        // pages share an article.
        for (int k = 0; k < std::max(1, options_.pageSize); ++k)
            shown.append(endlessArticle(QStringLiteral("e%1x%2").arg(page).arg(k)));
    } else {
        // Without a pinned article the page is a slice of the blog: no copy of it per page.
        const SampleArticle* pinned = nullptr;
        QList<SampleArticle> others;
        if (!u.pinnedId.isEmpty()) {
            for (const auto& a : u.articles) {
                if (a.id == u.pinnedId)
                    pinned = &a;
                else
                    others.append(a);
            }
        } else {
            others = u.articles;  // shared, not copied
        }
        const auto range = pageRange(pageText, others.size(), options_.pageSize);
        if (!range) {
            res.status = 404;
            return;
        }
        // The pinned article heads every page, past the end too, and is not counted in the page
        // size: at 20 a page, a full page shows 21.
        if (pinned) shown.append(*pinned);
        shown += others.mid(range->first, range->second - range->first);
    }
    QString html = QStringLiteral(
                       "<html><head><meta http-equiv=Content-Type content=\"text/html; "
                       "charset=gb2312\"><title>%1的博客_%2</title></head><body>\r\n"
                       "<div class=tit>文章列表</div>\r\n")
                       .arg(user, kSiteName);
    for (const auto& a : shown)
        html += QStringLiteral(
                    "<div class=tit><a href=\"%1\" target=_blank>%2</a>"
                    "</div>\r\n<div class=date>2026-12-01</div>\r\n")
                    .arg(a.link.isEmpty() ? QStringLiteral("/%1/blog/item/%2.html").arg(user, a.id)
                                          : a.link,
                         a.title);
    html += QStringLiteral("</body></html>");
    res.set_content(gbk(html), "text/html");
}

void SiteContent::articlePage(const QString& user, const QString& file,
                              httplib::Response& res) const {
    auto site = users_.find(user);
    if (site != users_.end() && file.endsWith(u".html")) {
        // Takes off the five characters of ".html".
        const QString id = file.chopped(5);
        std::optional<SampleArticle> found;
        const auto index = articleIndex_.find(user);
        if (index != articleIndex_.end())
            if (const auto at = index->second.constFind(id); at != index->second.cend())
                found = site->second.articles[*at];
        static const QRegularExpression endlessId(QStringLiteral("^e\\d+x\\d+$"));
        // A stored article with such an id wins. Otherwise an endless user has a page for any id
        // of this form, whether or not a list showed it.
        if (!found && site->second.endlessList && endlessId.match(id).hasMatch())
            found = endlessArticle(id);
        if (found) {
            // The three values are filled in together, so a "%2" inside a title stays as it is.
            // The body is appended afterwards and is not searched for place markers.
            const QString html = QStringLiteral(
                                     "<html><head><meta http-equiv=Content-Type "
                                     "content=\"text/html; charset=gb2312\"><title>%1_%2_%3"
                                     "</title></head><body>\r\n<div id=header>%2的博客</div>\r\n")
                                     .arg(found->title, user, kSiteName) +
                                 articleBody(*found) +
                                 QStringLiteral(
                                     "<div class=opt id=blogOpt><a href=#>浏览(12)</a></div>\r\n"
                                     "</body></html>");
            res.set_content(gbk(html), "text/html");
            return;
        }
    }
    res.status = 404;
    res.set_content("<html><body>not found</body></html>", "text/html");
}

void SiteContent::albumPage(const QString& user, const QString& pageText,
                            httplib::Response& res) const {
    auto site = users_.find(user);
    // An unknown user and a bad page number both end as nullopt, and so as the same 404.
    const auto range = site == users_.end() ? std::nullopt
                                            : pageRange(pageText, site->second.albumLinks.size(),
                                                        options_.albumPageSize);
    if (!range) {
        res.status = 404;
        return;
    }
    const QString photoHost = options_.photoHost.isEmpty() ? baseUrl_() : options_.photoHost;
    QString html = QStringLiteral(
        "<html><head><title>默认相册</title></head><body>\r\n"
        "<script>var imgs=[\r\n");
    // pid is the place in the whole album, not on the page: at 20 a page, page 1 starts with pid
    // 20. The last entry keeps its comma, which a JavaScript array allows.
    for (qsizetype i = range->first; i < range->second; ++i)
        html += QStringLiteral("{pid:%1,psrc:\"%2%3\",desc:\"照片\"},\r\n")
                    .arg(i)
                    .arg(photoHost, site->second.albumLinks[i]);
    html += QStringLiteral("];</script></body></html>");
    res.set_content(gbk(html), "text/html");
}

std::string SiteContent::addressList(const std::string& target) const {
    const bool articles = target.rfind("/_articles/", 0) == 0;
    // "/_articles/" and "/_pictures/" are both 11 characters long, so one offset finds the name.
    // The target must be at least that long, or substr() throws. Whatever is not "/_articles/" is
    // answered with pictures.
    const QString user = QUrl::fromPercentEncoding(QByteArray::fromStdString(target.substr(11)));
    std::lock_guard lock(mutex_);
    std::string out;
    auto site = users_.find(user);
    // An unknown user gives an empty list, not an error.
    if (site == users_.end()) return out;
    if (articles) {
        for (const auto& a : site->second.articles)
            out += (baseUrl_() + QString::fromStdString(SampleService::articlePath(user, a.id)))
                       .toStdString() +
                   "\n";
    } else {
        for (const QString& link : site->second.albumLinks)
            out += service::pictureAddress(baseUrl_(), user, service::pictureTail(link))
                       .toStdString() +
                   "\n";
    }
    return out;
}

}  // namespace korvelin::sample
