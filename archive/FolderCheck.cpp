// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/FolderCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "archive/ArticlePage.h"
#include "archive/ArticlePictures.h"
#include "archive/ContentsPage.h"
#include "archive/IndexPage.h"
#include "archive/SavedRecordIndex.h"
#include "util/LineBlocks.h"
#include "util/RegularFile.h"
#include "words/CheckLines.h"

namespace korvelin {

namespace {

// Checks a user's backup folder from disk alone and counts what is whole and what is damaged.
// verifyBackup() builds a Checker for one run, which takes the recorded pages first, then the
// index page, the files in html/ and last the contents page. The order matters: link checks leave
// a recorded page to the first step, and the index step collects the pages it lists and the links
// it found broken, which later steps consult to avoid reporting them again. Findings go to the
// caller's sink, or into the report without one.
bool isFileThere(const QString& path) {
    return isNonEmptyFile(path, Links::Follow);
}

// Holds references to the folder and the sink, so both must outlive it. run() moves the report
// out, so an instance serves one run.
class Checker {
public:
    Checker(const BackupFolder& folder, bool withPictures, const DamageSink& onDamage)
        : folder_(folder),
          userName_(folder.userName()),
          userDir_(folder.userDir()),
          withPictures_(withPictures),
          onDamage_(onDamage),
          record_(folder.savedRecord()) {}

    VerifyReport run() {
        if (!QFileInfo(userDir_).isDir()) {
            add(Damage::Kind::NoBackup,
                words::noBackup(userName_, QDir::toNativeSeparators(userDir_)));
            return std::move(report_);
        }
        // A record that cannot be read counts as one problem, and the index and contents pages are
        // still checked after it.
        auto read = record_.load();
        if (read)
            read = record_.forEachPage([this](const ArticleEntry& entry) { checkPage(entry); });
        if (!read)
            add(Damage::Kind::NoBackup, words::cannotReadRecordToCheck(read.error().reason()));
        for (const qint64 number : record_.longLines())
            add(Damage::Kind::RecordLineTooLong,
                words::recordLineTooLong(number, kMaxLineBytes / 1024,
                                         BackupFolder::savedRecordFileName()));
        checkIndex();
        // Without a readable record, saved pages could look unlisted, so the step is skipped then.
        // It needs checkIndex() to have filled listed_.
        if (read) checkUnrecordedPages();
        checkContents();
        return std::move(report_);
    }

private:
    // Without `article`, damage.article stays empty, which leaves a repair nothing to fetch.
    // `title` fills in only where the entry has none.
    void add(Damage::Kind kind, const QString& line, const ArticleEntry* article = nullptr,
             const QString& title = {}) {
        Damage damage{kind, line};
        if (article) {
            damage.article = *article;
            if (damage.article.title.isEmpty()) damage.article.title = title;
        }
        report(std::move(damage));
    }

    // problems goes up with or without a sink, so whole() holds either way. With a sink the list
    // stays empty, so memory does not grow with the damage.
    void report(Damage&& damage) {
        ++report_.problems;
        if (onDamage_)
            onDamage_(damage);
        else
            report_.damage.push_back(std::move(damage));
    }

    void checkPage(const ArticleEntry& entry) {
        const QString where = BackupFolder::articleTarget(entry.fileName);
        const std::optional<QString> path = folder_.articlePage(entry.fileName);
        // The entry is not passed on here, so the damage carries no file name that leads out of
        // html/.
        if (!path) {
            add(Damage::Kind::NameOutside, words::nameOutsideHtml(entry.fileName, entry.address));
            return;
        }
        if (!QFileInfo(*path).isFile()) {
            add(Damage::Kind::PageMissing, words::pageMissing(where, entry.address), &entry);
            return;
        }
        auto page = readRegularFile(*path);  // a FIFO in a page's place is an error, not a wait
        // An unreadable page is reported like a cut one, but only a page that was read can supply
        // a title.
        if (!page || !isCompletePage(*page)) {
            add(Damage::Kind::PageIncomplete, words::pageIncomplete(where, entry.address), &entry,
                page ? titleOfPage(*page) : QString());
            return;
        }
        ++report_.pages;
        const QString text = QString::fromUtf8(*page);
        for (const QString& source : keptPictureFiles(text)) {
            const auto picture = folder_.insideUserDir(QStringLiteral("html/") + source);
            // An empty picture file counts as missing, since isFileThere() asks for content.
            if (picture && isFileThere(*picture)) {
                // A picture shown by several pages counts once, while a missing one is reported
                // for each page: two pages sharing one file add 1 to pictures, or two problems
                // when it is gone.
                if (!pictures_.contains(source)) {
                    pictures_.insert(source);
                    ++report_.pictures;
                }
                continue;
            }
            add(Damage::Kind::PictureMissing, words::pictureMissing(source, where), &entry,
                titleOfPage(*page));
        }
        if (!withPictures_) return;
        for (const WebPicture& picture : webPictures(text, entry.address))
            add(Damage::Kind::PictureNotKept, words::pictureNotKept(picture.address, where), &entry,
                titleOfPage(*page));
    }

    // Whether a local link opens a file; a link to a page reported gone already (a recorded
    // page is checked first) is not reported again.
    enum class Link { Opens, Broken, Known };
    // Looks on disk first, then at what is already accounted for. links counts links, not files,
    // so a page opened from both the index and the contents page adds 2. If html/a.html is gone
    // and unrecorded, its index row gets Broken and enters gone_, and the same link on the
    // contents page then gets Known.
    Link follow(const QString& target) {
        if (const auto path = folder_.insideUserDir(target); path && QFileInfo(*path).isFile()) {
            ++report_.links;
            return Link::Opens;
        }
        return gone_.contains(target) || recordedAt(target) ? Link::Known : Link::Broken;
    }

    void checkIndex() {
        // The contents page lists everything; an index is history only: one it cannot read is
        // no damage.
        (void)IndexPage::forEachRow(folder_.indexPage(),
                                    [this](const IndexPage::ReadRow& row) { checkIndexRow(row); });
    }

    void checkIndexRow(const IndexPage::ReadRow& row) {
        const auto& target = row.target;
        if (!target) return;
        const QString& file = row.entry.fileName;
        if (const Link link = follow(*target); link != Link::Broken) {
            // A page the index lists that the record has lost: repair lists it again. A page
            // the index gives an article the record lists under another file (its text had
            // changed when it was saved again) is accounted for by the index.
            if (link == Link::Opens && BackupFolder::isPlainFileName(file) &&
                !row.entry.address.isEmpty() && !listed_.contains(file) &&
                !record_.entryOfFile(file)) {
                // Entered even when the record has the article under another file, so
                // checkUnrecordedPages() passes over this one. A second row for the same file then
                // reports nothing.
                listed_.insert(file);
                if (!record_.contains(row.entry.key))
                    add(Damage::Kind::RecordMissing,
                        words::recordLacksArticle(*target, row.entry.address));
            }
            return;
        }
        Damage damage{Damage::Kind::IndexLinkBroken,
                      words::indexLinkBroken(*target, folder_.indexFileName())};
        if (BackupFolder::isPlainFileName(file)) {
            const std::optional<ArticleEntry> saved = recordedAt(*target);
            damage.article = row.entry;
            if (saved && !saved->title.isEmpty()) damage.article.title = saved->title;
        }
        report(std::move(damage));
        // Remembered once reported, so a further row or a contents link to the same target is
        // Known.
        gone_.insert(*target);
    }

    // A page in html/ that nothing lists (a run killed before it wrote the record): the
    // backup holds it, but no record vouches for it. Pictures and other files are no pages.
    void checkUnrecordedPages() {
        // Hidden files are included, symbolic links are not, and the case-sensitive filter passes
        // over a name such as "A.HTML".
        QDirIterator it(folder_.htmlDir(), {QStringLiteral("*.html")},
                        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive);
        while (it.hasNext()) {
            const QString file = it.nextFileInfo().fileName();
            if (listed_.contains(file) || record_.entryOfFile(file)) continue;
            Damage damage{Damage::Kind::PageUnrecorded,
                          words::pageUnrecorded(BackupFolder::articleTarget(file))};
            // Only the file name is known here; with no address, a repair has nothing to fetch.
            damage.article.fileName = file;
            report(std::move(damage));
        }
    }

    void checkContents() {
        const QString name = BackupFolder::contentsFileName();
        auto read = readLineBlocks(folder_.contentsPage(), [this](QByteArrayView piece, qint64) {
            for (const AttributeValue& href :
                 attributeValues(QString::fromUtf8(piece), u"a", u"href")) {
                const auto target = localLinkTarget(href.value);
                if (!target || follow(*target) != Link::Broken) continue;
                const std::optional<ArticleEntry> saved = recordedAt(*target);
                add(Damage::Kind::ContentsLinkBroken,
                    words::contentsLinkBroken(*target, BackupFolder::contentsFileName()),
                    saved ? &*saved : nullptr);
            }
            return true;
        });
        // No contents page beside an empty record is no damage, as there is nothing to list. A
        // page that exists but cannot be read is reported like an absent one.
        if (!read && (!record_.empty() || QFileInfo::exists(folder_.contentsPage())))
            add(Damage::Kind::ContentsMissing, words::contentsMissing(name));
    }

    // The recorded article whose page a local link names ("html/{file}").
    std::optional<ArticleEntry> recordedAt(const QString& target) const {
        const QString file = BackupFolder::articleFileOf(target);
        if (file.isEmpty()) return std::nullopt;
        return record_.entryOfFile(file);
    }

    const BackupFolder& folder_;
    const QString userName_;
    const QString userDir_;
    const bool withPictures_;
    const DamageSink& onDamage_;
    SavedRecordIndex record_;
    VerifyReport report_;
    QSet<QString> gone_;    // local links reported broken on the index page
    QSet<QString> listed_;  // pages only the index page lists
    // kept pictures already counted in report_.pictures, by path below html/
    QSet<QString> pictures_;
};

}  // namespace

QString VerifyReport::summary() const {
    if (whole()) return words::checkedWhole(pages, pictures, links);
    return words::checkedDamaged(problems, pages, pictures, links);
}

VerifyReport verifyBackup(const BackupFolder& folder, bool withPictures,
                          const DamageSink& onDamage) {
    return Checker(folder, withPictures, onDamage).run();
}

}  // namespace korvelin
