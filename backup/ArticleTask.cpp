#include "backup/ArticleTask.h"

#include <optional>

#include "backup/ArticlePage.h"

namespace korvelin {

void TDownContent::BeiFen() {
    const int id = sum + 1;
    std::optional<blogLink> link;
    QString line;
    bool cancelled = env_.cancelled;

    if (!cancelled) {
        auto article = env_.pages.GetContent(url);
        if (!article) {
            cancelled = article.error().kind == FetchError::Kind::Cancelled;
            line = QStringLiteral("%1 下载失败 %2 (%3)").arg(id).arg(url, article.error().reason());
        } else if (!article->hasBody) {
            line = QStringLiteral("%1 下载失败 %2 (页面中没有文章正文)").arg(id).arg(url);
        } else {
            const QString title = QString::number(id) + u' ' + article->title;
            auto saved = SaveHTML(article->body, title, env_.htmlDir);
            if (!saved) {
                line = QStringLiteral("%1 保存失败 %2 (%3)").arg(id).arg(url, saved.error().reason);
            } else {
                link = blogLink{id, title,
                                QStringLiteral("html/") + saved->stem +
                                    QStringLiteral(".html\" target=_blank>"),
                                url};
                line = title;
            }
        }
    }

    env_.tracker.finish(link.has_value(), [&] {
        if (link) env_.linkTable.push_back(std::move(*link));
    });
    if (cancelled) return;  // the program is closing: nobody is reading
    const auto counts = env_.tracker.counts();
    env_.sink.progress({env_.tracker.launched, counts.finished, counts.failed, env_.walking,
                        env_.pages.pausing()});
    env_.sink.log(line);
}

}  // namespace korvelin
