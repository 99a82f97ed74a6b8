/*
 * Turns one address into a saved page and its index row by fetching, checking for a body, writing
 * and building the row; the first step that fails ends the task.
 */
#include "backup/ArticleTask.h"

#include "backup/ArticlePage.h"
#include "backup/IndexPage.h"

namespace korvelin {

TaskOutcome<SavedArticle> TDownContent::BeiFen(PageAccess& pages, const QString& htmlDir) const {
    const int id = sum + 1;
    auto failed = [&](const QString& word, const QString& why) {
        return TaskOutcome<SavedArticle>{
            false, QStringLiteral("%1 %2 %3 (%4)").arg(id).arg(word, url, why)};
    };
    auto article = pages.GetContent(url);
    if (!article) {
        // A cancelled fetch counts as stopped, not failed, so it yields no failure line.
        if (article.error().kind == FetchError::Kind::Cancelled)
            return TaskOutcome<SavedArticle>::stopped();
        return failed(QStringLiteral("下载失败"), article.error().reason());
    }
    if (!article->hasBody)
        return failed(QStringLiteral("下载失败"), QStringLiteral("页面中没有文章正文"));

    const QString title = QString::number(id) + u' ' + article->title;
    auto saved = SaveHTML(article->body, title, htmlDir);
    if (!saved) return failed(QStringLiteral("保存失败"), saved.error().reason());
    // Built from the stem SaveHTML returns, not from the title, so the row links to the name it
    // reports.
    const QString file = saved->stem + QStringLiteral(".html");
    return {true, title, SavedArticle{blogLink{id, title, localURLFor(file), url}, file}};
}

}  // namespace korvelin
