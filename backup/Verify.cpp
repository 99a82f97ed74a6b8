/*
 * Checks a user's backup folder on disk and, from the damage it lists, fetches the lost pages
 * again. The check walks the saved record first, then the links of the index page, then those of
 * the contents page, and gathers its findings and counts in one report. The record has to come
 * first because the pages found missing there are remembered, so that later links to them are not
 * reported a second time. The repair chooses its pages from that report alone, fetches them in a
 * task pool, and only when the pool is done brings the record and the contents page up to date.
 */
#include "backup/Verify.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <mutex>

#include "backup/ArticlePage.h"
#include "backup/ArticlePictures.h"
#include "backup/ArticleTask.h"
#include "backup/ContentsPage.h"
#include "backup/PictureStore.h"
#include "backup/SavedRecord.h"
#include "page/HttpClient.h"
#include "page/PageAccess.h"
#include "page/ServiceAddress.h"
#include "run/TaskPool.h"
#include "util/Folder.h"

namespace korvelin {

namespace {

QString htmlFolder(const QString& userDir) {
    return userDir + QStringLiteral("/html");
}

// An empty file counts as missing, so a picture cut off at zero bytes is reported like one that is
// gone.
bool isFileThere(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// A page file name a repair may write: one level inside html/, nothing else.
bool isPlainFileName(const QString& name) {
    // "." and ".." hold no slash, so the slash tests alone would let them through.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

// One row of the index page, as the index page writes it.
struct IndexRow {
    QString webURL;
    QString href;   // the local link, attribute references decoded
    QString title;  // the link's text
};

std::vector<IndexRow> indexRows(const QString& text) {
    // The lazy title group ends at the first closing cell and row, so one match cannot swallow the
    // next row; the dot option lets a title run over several lines. A row written in another shape
    // is passed over.
    static const QRegularExpression row(
        QStringLiteral("<tr><td><a href=\"([^\"]*)\" target=_blank>\\[原网页\\]</a></td>"
                       "<td><a href=\"([^\"]*)\" target=_blank>(.*?)</a></td></tr>"),
        QRegularExpression::DotMatchesEverythingOption);
    std::vector<IndexRow> rows;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Rows may write "<" of a title as "&lt;"; the page holds it as the service sent it.
        QString title = m.captured(3);
        title.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        rows.push_back({m.captured(1), decodeCharacterReferences(m.captured(2)), title});
    }
    return rows;
}

// Fails only when the file cannot be opened. An empty file gives an empty array, so callers judge
// the content themselves.
Expected<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("%1: %2").arg(path, file.errorString())};
    return file.readAll();
}

// Good for one run: the report is moved out at the end, and the sets of seen pages and pictures
// are not cleared.
class Checker {
public:
    Checker(const QString& appDir, const QString& userName, bool withPictures)
        : userName_(userName),
          userDir_(appDir + u'/' + userName),
          htmlDir_(htmlFolder(userDir_)),
          withPictures_(withPictures) {}

    VerifyReport run() {
        if (!QFileInfo(userDir_).isDir()) {
            add(Damage::Kind::NoBackup, QStringLiteral("没有 %1 的备份：%2 不存在")
                                            .arg(userName_, QDir::toNativeSeparators(userDir_)));
            return std::move(report_);
        }
        SavedRecord record(userDir_ + u'/' + SavedRecord::fileName());
        // A record that fails to load is reported, yet the check goes on with whatever entries it
        // holds, so the index and contents pages are still looked at.
        if (auto loaded = record.load(); !loaded)
            add(Damage::Kind::NoBackup,
                QStringLiteral("无法读取已保存文章记录 %1").arg(loaded.error().reason()));
        for (size_t i = 0; i < record.size(); ++i) checkPage(record.entry(i));
        checkIndex();
        checkContents(record);
        return std::move(report_);
    }

private:
    // Without an article the damage keeps an empty address, which tells the repair there is
    // nothing to fetch for it. The title passed in is used only when the record has none.
    void add(Damage::Kind kind, const QString& line, const SavedRecord::Entry* article = nullptr,
             const QString& title = {}) {
        Damage damage{kind, line};
        if (article) {
            damage.address = article->address;
            damage.fileName = article->fileName;
            damage.title = article->title.isEmpty() ? title : article->title;
        }
        report_.damage.push_back(std::move(damage));
    }

    void checkPage(const SavedRecord::Entry& entry) {
        const QString where = QStringLiteral("html/") + entry.fileName;
        // Keyed in the form that local links use, "html/{file}", so a link target can be looked up
        // as it stands. Of two entries with the same file name the later one stays.
        recorded_.insert(where, entry);
        const QString path = htmlDir_ + u'/' + entry.fileName;
        if (!QFileInfo(path).isFile()) {
            gone_.insert(where);
            add(Damage::Kind::PageMissing,
                QStringLiteral("缺少文章页 %1 (%2)").arg(where, entry.address), &entry);
            return;
        }
        auto page = readWhole(path);
        if (!page || !isCompletePage(*page)) {
            // An incomplete page is not put among the gone ones: its file exists, so links to it
            // still open and are counted. When it cannot be read at all, no title can be taken
            // from it either.
            add(Damage::Kind::PageIncomplete,
                QStringLiteral("文章页不完整 %1 (%2)").arg(where, entry.address), &entry,
                page ? titleOfPage(*page) : QString());
            return;
        }
        ++report_.pages;
        const QString text = QString::fromUtf8(*page);
        for (const QString& source : keptPictureFiles(text)) {
            if (isFileThere(htmlDir_ + u'/' + source)) {
                // A picture shown by several pages is counted once. A missing one is reported for
                // each page that shows it, because the repair works page by page.
                if (!pictures_.contains(source)) {
                    pictures_.insert(source);
                    ++report_.pictures;
                }
                continue;
            }
            add(Damage::Kind::PictureMissing,
                QStringLiteral("缺少图片 html/%1 (%2)").arg(source, where), &entry,
                titleOfPage(*page));
        }
        if (!withPictures_) return;
        for (const WebPicture& picture : webPictures(text, entry.address))
            add(Damage::Kind::PictureNotKept,
                QStringLiteral("图片未保存到本地 %1 (%2)").arg(picture.address, where), &entry,
                titleOfPage(*page));
    }

    // Whether a local link opens a file; a link to a page reported gone already is not
    // reported again.
    enum class Link { Opens, Broken, Known };
    // Counts links, not files: two links to the same page add two.
    Link follow(const QString& target) {
        if (QFileInfo(userDir_ + u'/' + target).isFile()) {
            ++report_.links;
            return Link::Opens;
        }
        return gone_.contains(target) ? Link::Known : Link::Broken;
    }

    void checkIndex() {
        const QString name = userName_ + QStringLiteral(".html");
        auto index = readWhole(userDir_ + u'/' + name);
        if (!index) return;  // the contents page lists everything; an index is history only
        for (const IndexRow& row : indexRows(QString::fromUtf8(*index))) {
            const auto target = localLinkTarget(row.href);
            if (!target || follow(*target) != Link::Broken) continue;
            Damage damage{Damage::Kind::IndexLinkBroken,
                          QStringLiteral("索引页链接无效 %1 (%2)").arg(*target, name)};
            // Cuts the five characters of "html/": "html/a.html" gives "a.html". "html/x/a.html"
            // gives "x/a.html", which the name test below turns down, so that link is reported
            // without an address and the repair leaves it alone.
            const QString file =
                target->startsWith(QStringLiteral("html/")) ? target->mid(5) : QString();
            if (isPlainFileName(file)) {
                const SavedRecord::Entry* saved = recordedAt(*target);
                damage.address = row.webURL;
                damage.fileName = file;
                // The record's title wins over the link's text, which is the fallback for an
                // article the record does not list.
                damage.title = saved && !saved->title.isEmpty() ? saved->title : row.title;
            }
            report_.damage.push_back(std::move(damage));
            // Later index rows with this target, and links to it on the contents page, now come
            // back as Known, so one lost file gives one line.
            gone_.insert(*target);
        }
    }

    void checkContents(const SavedRecord& record) {
        auto contents = readWhole(userDir_ + u'/' + contentsFileName());
        if (!contents) {
            // With an empty record there is nothing to list, so a missing contents page is no
            // damage then. One that exists but cannot be opened is reported in either case.
            if (!record.empty() ||
                QFileInfo::exists(userDir_ + u'/' + contentsFileName()))
                add(Damage::Kind::ContentsMissing,
                    QStringLiteral("缺少目录页 %1").arg(contentsFileName()));
            return;
        }
        for (const AttributeValue& href :
             attributeValues(QString::fromUtf8(*contents), u"a", u"href")) {
            const auto target = localLinkTarget(href.value);
            if (!target || follow(*target) != Link::Broken) continue;
            add(Damage::Kind::ContentsLinkBroken,
                QStringLiteral("目录页链接无效 %1 (%2)").arg(*target, contentsFileName()),
                recordedAt(*target));
        }
    }

    const QString userName_;
    // Members are initialised in the order of declaration, and htmlDir_ is built from this one, so
    // it has to stay ahead of it.
    const QString userDir_;
    const QString htmlDir_;
    const bool withPictures_;
    VerifyReport report_;
    // The pointer leads into recorded_ and holds only until the next insert. Every insert happens
    // in checkPage, before the index and contents pages are checked.
    const SavedRecord::Entry* recordedAt(const QString& where) const {
        const auto it = recorded_.constFind(where);
        return it == recorded_.cend() ? nullptr : &*it;
    }

    QHash<QString, SavedRecord::Entry> recorded_;  // by "html/{file}"
    QSet<QString> gone_;                                  // targets reported missing
    QSet<QString> pictures_;
};

}  // namespace

QString VerifyReport::summary() const {
    const QString counts = QStringLiteral("文章页 %1 篇，图片 %2 张，本地链接 %3 个")
                               .arg(pages)
                               .arg(pictures)
                               .arg(links);
    if (whole()) return QStringLiteral(">校验完好：%1。").arg(counts);
    return QStringLiteral(">校验未通过：发现 %1 处问题；完好的%2。").arg(damage.size()).arg(counts);
}

VerifyReport verifyBackup(const QString& appDir, const QString& userName, bool withPictures) {
    return Checker(appDir, userName, withPictures).run();
}

RepairResult repairBackup(const QString& appDir, const QString& userName, const Settings& settings,
                          const VerifyReport& report, RunSink& sink) {
    const QString userDir = appDir + u'/' + userName;
    const QString htmlDir = htmlFolder(userDir);
    const QString picturesDir = htmlDir + u'/' + kPicturesFolder.toString();
    RepairResult result;

    std::map<QString, const Damage*> pages;  // by file name, each page once
    // Pictures are kept if the setting asks for it, if the folder already exists, or if any damage
    // concerns a picture. The last case covers pages whose whole picture folder has been lost.
    bool contents = false,
         pictures = settings.articlePictures != 0 || QFileInfo(picturesDir).isDir();
    for (const Damage& damage : report.damage) {
        contents = contents || damage.kind == Damage::Kind::ContentsMissing ||
                   damage.kind == Damage::Kind::ContentsLinkBroken;
        pictures = pictures || damage.kind == Damage::Kind::PictureMissing ||
                   damage.kind == Damage::Kind::PictureNotKept;
        if (damage.address.isEmpty() || !isPlainFileName(damage.fileName)) continue;
        // Several damages of one file, say three missing pictures, lead to one fetch, so no two
        // tasks write the same file. The first damage stands unless it has no title; then a later
        // one takes its place. The pointers lead into the report, which must stay unchanged until
        // the pool is done.
        auto [at, added] = pages.try_emplace(damage.fileName, &damage);
        if (!added && at->second->title.isEmpty()) at->second = &damage;
    }

    std::vector<SavedArticle> saved;  // pages written again
    if (!pages.empty()) {
        // A folder that cannot be made shows as each page's write failure.
        (void)makeFolder(userDir);
        (void)makeFolder(htmlDir);
        HttpClient http(PageAccess::httpLimits(settings));
        PageAccess access(http, settings);
        PictureStore store(picturesDir);
        std::mutex lock;
        // Declared after the client, the access, the store and the lock, so it is destroyed before
        // them: its tasks use all four by reference.
        TaskPool pool(settings.jobs);
        int sum = 0;
        for (const auto& [file, damage] : pages) {
            // The service as the settings name it: the host the record was written with may be
            // spelled differently or have moved.
            const QString path = service::pagePath(damage->address);
            const QString url = path.isEmpty() ? damage->address : settings.blogHost + path;
            // The values that change with each turn of the loop are captured by copy, since a task
            // may run after the loop has moved on. The rest is shared by reference.
            pool.post([&, url, file, damage, sum] {
                TaskOutcome<SavedArticle> outcome = TDownContent(url, sum).Refetch(
                    access, htmlDir, file, damage->title, pictures ? &store : nullptr);
                {
                    // Guards the counters and the saved list, which all tasks share. The sink is
                    // called after the lock is released, so its lines may arrive from several
                    // tasks at once and in any order.
                    std::lock_guard counting(lock);
                    ++(outcome.ok ? result.fetched : result.failed);
                    if (outcome.result) saved.push_back(*outcome.result);
                }
                sink.taskLine(outcome.ok ? LineKind::Saved : LineKind::Failed, outcome.line);
                for (const QString& more : outcome.moreLines) sink.taskLine(LineKind::Failed, more);
            });
            ++sum;
        }
    }  // the pool finishes every page before the client goes

    // Damage without an address, such as a missing user folder, does not lead here by itself, so a
    // repair with nothing to fetch or list leaves the record alone.
    if (contents || !pages.empty()) {
        // A page only the index page still knew of is listed again.
        SavedRecord record(userDir + u'/' + SavedRecord::fileName());
        // Each step runs only if the one before it succeeded. After a failed load the record is
        // neither saved nor used for a contents page, so a file that could not be read is not
        // overwritten.
        Outcome written = record.load();
        if (written && !saved.empty()) {
            const QDateTime now = QDateTime::currentDateTime();
            for (const SavedArticle& article : saved)
                if (!record.contains(article.link.webURL))
                    record.add({now, article.link.webURL, article.fileName, article.link.title});
            written = record.save();
        }
        if (written) written = writeContentsPage(userDir, userName, record);
        if (written)
            result.contentsWritten = true;
        else
            sink.log(QStringLiteral(">无法写入目录页 %1").arg(written.error().reason()));
    }
    return result;
}

}  // namespace korvelin
