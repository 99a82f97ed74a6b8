// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/ArticleDownload.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <variant>

#include "archive/ArticlePage.h"
#include "service/ArticleDate.h"
#include "util/AtomicFile.h"
#include "util/FileVersion.h"
#include "util/RegularFile.h"
#include "words/ArticleLines.h"

namespace korvelin {

namespace {

// The body as the page holds it, and one line per picture that could not be kept.
struct PageBody {
    QString body;
    QStringList failures;
    bool cancelled = false;
};

QString pictureFailure(int id, const QString& address, const Failure& error,
                       const QString& articleUrl) {
    const bool local = error.code() == Failure::FileWrite;
    return words::pictureFailed(id, address, local, error.reason(), articleUrl);
}

// However many pictures a page shows, one article asks for no more than this; those past it keep
// their addresses on the web. The run as a whole asks for no more than MaxArticles.
constexpr qsizetype kMostPicturesPerArticle = 10000;

PageBody keepPictures(PageAccess& pages, PictureStore* store, const QString& body,
                      const QString& articleUrl, int id) {
    if (!store) return {body, {}};
    const QList<WebPicture> pictures = webPictures(body, articleUrl);
    QStringList addresses;  // each once, in page order
    for (const WebPicture& picture : pictures) addresses.append(picture.address);
    addresses.removeDuplicates();
    PageBody page;
    if (addresses.size() > kMostPicturesPerArticle) {
        page.failures.append(words::tooManyPicturesInArticle(
            id, kMostPicturesPerArticle, addresses.size() - kMostPicturesPerArticle, articleUrl));
        addresses.resize(kMostPicturesPerArticle);
    }
    const std::vector<Expected<QString>> got = store->keepAll(pages, addresses);
    QSet<QString> kept;
    qsizetype overRunBound = 0;
    std::optional<Failure> runBound;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const Expected<QString>& one = got[size_t(i)];
        if (one) {
            kept.insert(addresses[i]);
        } else if (one.error().code() == Failure::Cancelled) {
            page.cancelled = true;
            return page;
        } else if (one.error().code() == Failure::OverBound) {
            ++overRunBound;  // one line for them all
            runBound = one.error();
        } else {
            page.failures.append(pictureFailure(id, addresses[i], one.error(), articleUrl));
        }
    }
    if (runBound)
        page.failures.append(
            words::runPictureBound(id, runBound->reason(), overRunBound, articleUrl));
    page.body = withKeptPictures(body, pictures, kept);
    return page;
}

// A saved page's outcome: a success, or a failure per picture not kept.
TaskResult<SavedArticle> savedOutcome(QString line, SavedArticle saved, QStringList failures) {
    if (failures.isEmpty())
        return TaskResult<SavedArticle>::saved(std::move(line), std::move(saved));
    QString first = failures.takeFirst();
    return TaskResult<SavedArticle>::failed(std::move(first), std::move(failures),
                                            std::move(saved));
}

// The entry of the article at `url` whose page is html/{fileName}.
ArticleEntry entryOf(int id, const QString& url, const QString& fileName, const QString& title) {
    ArticleEntry entry = ArticleEntry::at(url);
    entry.launchNumber = id;
    entry.fileName = fileName;
    entry.title = title;
    return entry;
}

TaskResult<SavedArticle> failedOutcome(QString line) {
    return TaskResult<SavedArticle>::failed(std::move(line));
}

// The article behind `url`, or the outcome that ends the task when it cannot be had.
std::variant<extract::Article, TaskResult<SavedArticle>> fetchArticle(PageAccess& pages,
                                                                      const QString& url, int id) {
    auto article = pages.article(url);
    if (!article) {
        if (article.error().code() == Failure::Cancelled)
            return TaskResult<SavedArticle>::stopped();
        return failedOutcome(words::downloadFailed(id, url, article.error().reason()));
    }
    if (!article->hasBody)
        return failedOutcome(words::downloadFailed(id, url, words::noArticleBody()));
    return std::move(article).value();
}

}  // namespace

TaskResult<SavedArticle> saveArticle(PageAccess& pages, const BackupFolder& folder,
                                     const QString& url, int launchIndex, const NameOwner& ownerOf,
                                     PictureStore* pictures, const PageNote& note) {
    const int id = launchIndex + 1;
    auto fetched = fetchArticle(pages, url, id);
    if (auto* ended = std::get_if<TaskResult<SavedArticle>>(&fetched)) return std::move(*ended);
    const extract::Article& article = std::get<extract::Article>(fetched);

    const QString title = QString::number(id) + u' ' + article.title;
    PageBody page = keepPictures(pages, pictures, article.body, url, id);
    if (page.cancelled) return TaskResult<SavedArticle>::stopped();
    const QString date = extract::articleDate(article.body);
    BeforeWrite noted;
    if (note)
        noted = [&](const QString& fileName, QByteArrayView bytes) {
            ArticleEntry entry = entryOf(id, url, fileName, title);
            entry.date = date;
            return note(entry, bytes);
        };
    auto saved = writeArticlePage(page.body, title, folder.htmlDir(), url, ownerOf, noted);
    if (!saved) return failedOutcome(words::saveFailed(id, url, saved.error().reason()));
    ArticleEntry entry = entryOf(id, url, saved->stem + QStringLiteral(".html"), title);
    entry.date = date;
    return savedOutcome(title, SavedArticle{std::move(entry), false}, std::move(page.failures));
}

TaskResult<SavedArticle> refetchArticle(PageAccess& pages, const BackupFolder& folder,
                                        const QString& url, int launchIndex,
                                        const QString& fileName, const QString& numberedTitle,
                                        PictureStore* pictures) {
    const int id = launchIndex + 1;
    const std::optional<QString> path = folder.articlePage(fileName);
    if (!path)
        return failedOutcome(words::saveFailed(id, url, words::articleNameOutside(fileName)));
    auto fetched = fetchArticle(pages, url, id);
    if (auto* ended = std::get_if<TaskResult<SavedArticle>>(&fetched)) return std::move(*ended);
    const extract::Article& article = std::get<extract::Article>(fetched);

    QString title = numberedTitle;
    if (title.isEmpty()) {
        static const QRegularExpression number(QStringLiteral("^([0-9]+) "));
        const auto m = number.match(fileName);
        title = (m.hasMatch() ? m.captured(1) : QString::number(id)) + u' ' + article.title;
    }
    PageBody page = keepPictures(pages, pictures, article.body, url, id);
    if (page.cancelled) return TaskResult<SavedArticle>::stopped();
    // Only a page that is gone or cut is written from the service's text: a whole page found
    // there now (another run restored it, the user put it back) stays as it is.
    auto written = writeFileAtomically(*path, articlePageBytes(title, page.body), IfExists::Keep,
                                       isCompleteArticlePage);
    if (!written) return failedOutcome(words::saveFailed(id, url, written.error().reason()));
    if (written->existed)
        return TaskResult<SavedArticle>::kept(
            words::alreadyThere(id, fileName),
            SavedArticle{entryOf(id, url, fileName, title), true});
    return savedOutcome(words::savedAgain(id, fileName),
                        SavedArticle{entryOf(id, url, fileName, title), true},
                        std::move(page.failures));
}

TaskResult<SavedArticle> keepPagePictures(PageAccess& pages, const BackupFolder& folder,
                                          const QString& url, int launchIndex,
                                          const QString& fileName, PictureStore& pictures) {
    const int id = launchIndex + 1;
    const std::optional<QString> path = folder.articlePage(fileName);
    if (!path)
        return failedOutcome(words::saveFailed(id, url, words::articleNameOutside(fileName)));
    // The pictures take a while: a user who saves the page meanwhile keeps their edit, and the
    // page as it is then is healed again. Pictures kept on the way are not fetched twice.
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        auto read = readFileVersion(*path);
        if (!read) return failedOutcome(words::saveFailed(id, url, read.error().reason()));
        const FileVersion saved = std::move(read).value();
        // Only the body holds pictures: the head and the foot stay byte for byte.
        const std::optional<QString> savedBody = bodyOfPage(saved.bytes);
        if (!savedBody)
            return failedOutcome(words::saveFailed(id, url, words::articleIncomplete()));
        const QString& body = *savedBody;

        QStringList failures;
        // Pictures the page still shows from the web: kept, and their src pointed at the copy.
        PageBody page = keepPictures(pages, &pictures, body, url, id);
        if (page.cancelled) return TaskResult<SavedArticle>::stopped();
        failures += page.failures;
        // Kept pictures whose copy is gone: only the article knows their addresses. It is read
        // for them and nothing else; the saved page is not written from it. A copy another page
        // of this run has fetched meanwhile counts as gone, so that which page goes first decides
        // no request.
        QSet<QString> missing;
        for (const QString& source : keptPictureFiles(body)) {
            const QString name = source.section(u'/', -1);
            const auto kept = folder.keptPicture(name);
            if (kept && (!QFileInfo(*kept).isFile() || pictures.missingAtFirstAsk(name)))
                missing.insert(name);
        }
        if (!missing.isEmpty()) {
            auto fetched = fetchArticle(pages, url, id);
            if (auto* ended = std::get_if<TaskResult<SavedArticle>>(&fetched)) {
                if (ended->wasStopped()) return std::move(*ended);
                failures.append(ended->line);
            } else {
                const extract::Article& article = std::get<extract::Article>(fetched);
                for (const WebPicture& picture : webPictures(article.body, url)) {
                    if (!missing.remove(pictureFileName(picture.address))) continue;
                    auto got = pictures.keep(pages, picture.address);
                    if (got) continue;
                    if (got.error().code() == Failure::Cancelled)
                        return TaskResult<SavedArticle>::stopped();
                    failures.append(pictureFailure(id, picture.address, got.error(), url));
                }
            }
        }
        if (page.body != body) {
            auto replaced = replaceIfUnchanged(*path, saved, withBody(saved.bytes, page.body));
            if (!replaced)
                return failedOutcome(words::saveFailed(id, url, replaced.error().reason()));
            if (!replaced.value()) {
                if (attempt < kTries) continue;
                return failedOutcome(
                    words::picturesNotWritten(id, url, words::pageKeepsChanging(fileName)));
            }
        }
        const QString title = titleOfPage(saved.bytes);
        return savedOutcome(words::picturesAdded(id, fileName),
                            SavedArticle{entryOf(id, url, fileName, title), true},
                            std::move(failures));
    }
}

}  // namespace korvelin
