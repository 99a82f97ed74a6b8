#include "backup/ArticleDownload.h"

#include <QRegularExpression>
#include <variant>

#include "archive/ArticlePage.h"
#include "archive/IndexPage.h"
#include "util/AtomicFile.h"

namespace korvelin {

namespace {

// The body as the page holds it, and one line per picture that could not be kept.
struct PageBody {
    QString body;
    QStringList failures;
    bool cancelled = false;
};

PageBody keepPictures(PageAccess& pages, PictureStore* store, const QString& body,
                      const QString& articleUrl, int id) {
    if (!store) return {body, {}};
    const QList<WebPicture> pictures = webPictures(body, articleUrl);
    QSet<QString> kept, tried;
    PageBody page;
    for (const WebPicture& picture : pictures) {
        if (tried.contains(picture.address)) continue;
        tried.insert(picture.address);
        auto got = store->keep(pages, picture.address);
        if (got) {
            kept.insert(picture.address);
        } else if (got.error().kind == FetchError::Kind::Cancelled) {
            page.cancelled = true;
            return page;
        } else {
            const bool local = got.error().kind == FetchError::Kind::FileWrite;
            page.failures.append(
                QStringLiteral("%1 %2 %3 (%4) 文章 %5")
                    .arg(id)
                    .arg(local ? QStringLiteral("图片保存失败") : QStringLiteral("图片下载失败"),
                         picture.address, got.error().reason(), articleUrl));
        }
    }
    page.body = withKeptPictures(body, pictures, kept);
    return page;
}

// A saved page's outcome: a success, or a failure per picture not kept.
TaskOutcome<SavedArticle> savedOutcome(QString line, SavedArticle saved, QStringList failures) {
    TaskOutcome<SavedArticle> outcome{true, std::move(line), std::move(saved)};
    if (!failures.isEmpty()) {
        outcome.ok = false;
        outcome.line = failures.takeFirst();
        outcome.moreLines = std::move(failures);
    }
    return outcome;
}

TaskOutcome<SavedArticle> failedOutcome(int id, const QString& word, const QString& url,
                                        const QString& why) {
    return {false, QStringLiteral("%1 %2 %3 (%4)").arg(id).arg(word, url, why)};
}

// The article behind `url`, or the outcome that ends the task when it cannot be had.
std::variant<extract::Article, TaskOutcome<SavedArticle>> fetchArticle(PageAccess& pages,
                                                                       const QString& url, int id) {
    auto article = pages.article(url);
    if (!article) {
        if (article.error().kind == FetchError::Kind::Cancelled)
            return TaskOutcome<SavedArticle>::stopped();
        return failedOutcome(id, QStringLiteral("下载失败"), url, article.error().reason());
    }
    if (!article->hasBody)
        return failedOutcome(id, QStringLiteral("下载失败"), url,
                             QStringLiteral("页面中没有文章正文"));
    return std::move(article).value();
}

}  // namespace

TaskOutcome<SavedArticle> saveArticle(PageAccess& pages, const BackupFolder& folder,
                                      const QString& url, int launchIndex, PictureStore* pictures) {
    const int id = launchIndex + 1;
    auto fetched = fetchArticle(pages, url, id);
    if (auto* ended = std::get_if<TaskOutcome<SavedArticle>>(&fetched)) return std::move(*ended);
    const extract::Article& article = std::get<extract::Article>(fetched);

    const QString title = QString::number(id) + u' ' + article.title;
    PageBody page = keepPictures(pages, pictures, article.body, url, id);
    if (page.cancelled) return TaskOutcome<SavedArticle>::stopped();
    auto saved = writeArticlePage(page.body, title, folder.htmlDir());
    if (!saved) return failedOutcome(id, QStringLiteral("保存失败"), url, saved.error().reason());
    const QString file = saved->stem + QStringLiteral(".html");
    return savedOutcome(title, SavedArticle{IndexRow{id, title, localURLFor(file), url}, file},
                        std::move(page.failures));
}

TaskOutcome<SavedArticle> refetchArticle(PageAccess& pages, const BackupFolder& folder,
                                         const QString& url, int launchIndex,
                                         const QString& fileName, const QString& numberedTitle,
                                         PictureStore* pictures) {
    const int id = launchIndex + 1;
    const std::optional<QString> path = folder.articlePage(fileName);
    if (!path)
        return failedOutcome(id, QStringLiteral("保存失败"), url,
                             QStringLiteral("文件名 %1 指向 html 文件夹之外").arg(fileName));
    auto fetched = fetchArticle(pages, url, id);
    if (auto* ended = std::get_if<TaskOutcome<SavedArticle>>(&fetched)) return std::move(*ended);
    const extract::Article& article = std::get<extract::Article>(fetched);

    QString title = numberedTitle;
    if (title.isEmpty()) {
        static const QRegularExpression number(QStringLiteral("^([0-9]+) "));
        const auto m = number.match(fileName);
        title = (m.hasMatch() ? m.captured(1) : QString::number(id)) + u' ' + article.title;
    }
    PageBody page = keepPictures(pages, pictures, article.body, url, id);
    if (page.cancelled) return TaskOutcome<SavedArticle>::stopped();
    auto written =
        writeFileAtomically(*path, articlePageBytes(title, page.body), IfExists::Replace);
    if (!written)
        return failedOutcome(id, QStringLiteral("保存失败"), url, written.error().reason());
    return savedOutcome(
        QStringLiteral("%1 重新保存 %2").arg(id).arg(fileName),
        SavedArticle{IndexRow{id, title, localURLFor(fileName), url}, fileName, true},
        std::move(page.failures));
}

}  // namespace korvelin
