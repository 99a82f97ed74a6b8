// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ContentsPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "archive/ArticlePage.h"
#include "service/ArticleDate.h"
#include "util/AtomicFile.h"
#include "util/LineBlocks.h"
#include "util/Lines.h"
#include "util/RegularFile.h"
#include "util/SliceWriter.h"
#include "words/RecordLines.h"

namespace korvelin {

namespace {

QString escapeAttribute(const QString& text) {
    return text.toHtmlEscaped();  // & < > " all escaped: an attribute must stay one value
}

// A relative path as an href that a browser resolves back to that very file.
QString hrefOf(QString path) {
    path.replace(u'%', QStringLiteral("%25"));
    path.replace(u'#', QStringLiteral("%23"));
    path.replace(u'?', QStringLiteral("%3F"));
    return escapeAttribute(path);
}

// The page's own policy: inline style and script only, nothing fetched from anywhere.
constexpr char kHead[] = R"(<!DOCTYPE html>
<html lang="zh">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'none'">
<meta name="referrer" content="no-referrer">
<title>%1 — 目录</title>
<style>
:root { color-scheme: light dark; --fg: #1b1b1f; --bg: #fbfbfd; --muted: #5f6368; --line: #d9d9e0; --link: #4b2a86; }
@media (prefers-color-scheme: dark) {
  :root { --fg: #e8e6ef; --bg: #16151a; --muted: #a19fab; --line: #34323c; --link: #c6a8ff; }
}
body { margin: 0 auto; max-width: 60rem; padding: 1rem; font: 16px/1.5 system-ui, sans-serif; color: var(--fg); background: var(--bg); }
h1 { font-size: 1.4rem; margin: 0 0 .25rem; }
p.count { color: var(--muted); margin: 0 0 1rem; }
input[type=search] { box-sizing: border-box; width: 100%; font: inherit; padding: .5rem .75rem; border: 1px solid var(--line); border-radius: .4rem; color: inherit; background: transparent; }
ol { list-style: none; padding: 0; margin: 1rem 0; }
li { padding: .5rem 0; border-bottom: 1px solid var(--line); display: flex; flex-wrap: wrap; gap: .25rem 1rem; align-items: baseline; }
li a.title { color: var(--link); font-weight: 600; flex: 1 1 20rem; overflow-wrap: anywhere; }
li .meta { color: var(--muted); font-size: .875rem; }
li .meta a { color: inherit; }
li[hidden] { display: none; }
</style>
</head>
<body>
<h1>%1的博客</h1>
<p class="count"><span id="shown">%2</span> / %2 篇文章</p>
<input type="search" id="search" placeholder="搜索标题" aria-label="搜索标题" autocomplete="off">
<ol id="articles">
)";

constexpr char kFoot[] = R"(</ol>
<script>
(function () {
  var box = document.getElementById('search');
  var rows = Array.prototype.slice.call(document.querySelectorAll('#articles > li'));
  var shown = document.getElementById('shown');
  var texts = rows.map(function (r) { return r.querySelector('a.title').textContent.toLowerCase(); });
  function filter() {
    var words = box.value.toLowerCase().split(/\s+/).filter(Boolean);
    var n = 0;
    rows.forEach(function (row, i) {
      var hit = words.every(function (w) { return texts[i].indexOf(w) >= 0; });
      row.hidden = !hit;
      if (hit) n++;
    });
    shown.textContent = n;
  }
  box.addEventListener('input', filter);
  filter();
})();
</script>
</body>
</html>
)";

}  // namespace

QString inertTitle(const QString& titleSource) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    QString out;
    out.reserve(titleSource.size());
    for (qsizetype i = 0; i < titleSource.size(); ++i) {
        const QChar c = titleSource[i];
        if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c == u'&' && !reference
                                   .match(titleSource, i, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption)
                                   .hasMatch())
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    return out;
}

namespace {

QByteArray headBytes(const QString& userName, size_t count) {
    return QString::fromUtf8(kHead).arg(userName.toHtmlEscaped(), QString::number(count)).toUtf8();
}

// The title as the row shows it: the number its backup gave it, "N ", goes into a hidden span,
// where the search still reads it.
QString rowTitle(const QString& numberedTitle) {
    static const QRegularExpression numbered(QStringLiteral("^([0-9]+) (?=.*[^ ])"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto m = numbered.match(numberedTitle);
    if (!m.hasMatch()) return inertTitle(numberedTitle);
    return QStringLiteral("<span hidden>") + m.captured() + QStringLiteral("</span>") +
           inertTitle(numberedTitle.mid(m.capturedEnd()));
}

// An article's row: its page under its title, the date, and its address on the service.
QByteArray rowBytes(const ArticleEntry& e) {
    const QString date =
        extract::isArticleDate(e.date) ? e.date : e.savedAt.toString(QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral(
               "<li><a class=\"title\" href=\"%1\">%2</a><span class=\"meta\">%3 · "
               "<a href=\"%4\" rel=\"noreferrer\">原网页</a></span></li>\n")
        .arg(hrefOf(BackupFolder::articleTarget(e.fileName)), rowTitle(e.title), date,
             escapeAttribute(e.address))
        .toUtf8();
}

// Newest backup first, each backup's lines as the record holds them: indexes into the record.
std::vector<size_t> newestFirst(const SavedRecord& record) {
    // A backup adds its lines together, so a run of lines with one start time is one backup.
    struct Backup {
        QDateTime at;
        size_t first, end;
    };
    std::vector<Backup> backups;
    QByteArrayView lastText;
    for (size_t i = 0; i < record.size(); ++i) {
        // Read as a time only where the text changes: 100,000 lines are a few backups.
        if (const QByteArrayView text = record.savedAtText(i);
            backups.empty() || text != lastText) {
            const QDateTime at = record.savedAt(i);
            if (backups.empty() || backups.back().at != at) backups.push_back({at, i, i});
            lastText = text;
        }
        backups.back().end = i + 1;
    }
    std::reverse(backups.begin(), backups.end());
    std::stable_sort(backups.begin(), backups.end(),
                     [](const Backup& a, const Backup& b) { return a.at > b.at; });
    std::vector<size_t> order;
    order.reserve(record.size());
    for (const Backup& backup : backups)
        for (size_t i = backup.first; i < backup.end; ++i) order.push_back(i);
    return order;
}

// Whether the file at `path` holds a contents page as versions before 1.5 wrote it, and not a
// byte besides: their head (for this user, however the name was spelled, and any count), rows as
// rowBytes() writes them, as many as the head counts, and their foot. A copy with notes of the
// user's or a comment added is no such page.
bool holdsOnlyAnOldContentsPage(const QString& path, const QString& userName) {
    static const QRegularExpression headPattern = [] {
        static const QRegularExpression field(QStringLiteral("%[12]"));
        const QString head = QString::fromUtf8(kHead);
        QString pattern;
        qsizetype from = 0;
        for (auto it = field.globalMatch(head); it.hasNext();) {
            const auto m = it.next();
            pattern += QRegularExpression::escape(head.mid(from, m.capturedStart() - from));
            pattern += m.captured() == u"%1" ? QStringLiteral("([^<>\"\r\n]*)")
                                             : QStringLiteral("([0-9]+)");
            from = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(head.mid(from));
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    }();
    static const QRegularExpression rowPattern(QRegularExpression::anchoredPattern(
        QStringLiteral("<li><a class=\"title\" href=\"[^\"<>]*\">[^\"<>]*</a><span "
                       "class=\"meta\">([0-9]{4}-[0-9]{2}-[0-9]{2})? · <a href=\"[^\"<>]*\" "
                       "rel=\"noreferrer\">原网页</a></span></li>\n")));
    static const qsizetype headLines = QByteArrayView(kHead).count('\n');
    const QByteArrayView foot(kFoot);

    QByteArray head, row, rest;  // the head, a row that a title's line break spans, the foot
    qsizetype lines = 0, rows = 0;
    bool fits = true;
    const auto eachLine = [&](QByteArrayView line, qsizetype) {
        if (lines++ < headLines) {
            head += line;
            return true;
        }
        const bool inRow = !row.isEmpty() || line.startsWith("<li>");
        if (!rest.isEmpty() || !inRow) {
            rest += line;
            return fits = rest.size() <= foot.size();
        }
        row += line;
        if (!row.endsWith("</li>\n")) return fits = row.size() <= kMaxLineBytes;
        fits = rowPattern.match(QString::fromUtf8(row)).hasMatch();
        row.clear();
        ++rows;
        return fits;
    };
    const auto eachPiece = [&](QByteArrayView piece, qint64) {
        return forEachLine(piece, eachLine, LineEnds::Keep);
    };
    const auto read = readLineBlocks(path, eachPiece, "\n", Links::Refuse, qsizetype(1) << 20,
                                     {kMaxLineBytes, [&](qint64) { fits = false; }});
    if (!read || !fits || !row.isEmpty() || rest != foot) return false;
    const auto m = headPattern.match(QString::fromUtf8(head));
    // The user's name in the title and the heading, the count twice.
    return m.hasMatch() && m.captured(1) == m.captured(2) &&
           m.captured(1).compare(userName.toHtmlEscaped(), Qt::CaseInsensitive) == 0 &&
           m.captured(3) == m.captured(4) && m.captured(3) == QString::number(rows);
}

// The contents page older versions kept as contents.html, where a user named "contents" keeps
// its index page: it goes only when it holds nothing an older version did not write.
void removeLegacyPage(const BackupFolder& folder, const ContentsNote& note) {
    const QString legacy = folder.legacyContentsPage();
    if (legacy == folder.indexPage() || !QFileInfo::exists(legacy)) return;
    if (holdsOnlyAnOldContentsPage(legacy, folder.userName()) && QFile::remove(legacy)) return;
    if (note) note(words::legacyContentsKept(QDir::toNativeSeparators(legacy)));
}

// The entry as its row shows it: a title it lacks taken from its page, or else its file.
ArticleEntry withTitle(ArticleEntry entry, const BackupFolder& folder) {
    QString& title = entry.title;
    if (title.isEmpty())
        if (const auto path = folder.articlePage(entry.fileName)) title = titleOfSavedPage(*path);
    if (title.isEmpty()) {
        title = entry.fileName;
        if (title.endsWith(QStringLiteral(".html"))) title.chop(5);
    }
    return entry;
}

}  // namespace

Outcome writeContentsPage(const BackupFolder& folder, const SavedRecord& record,
                          const ContentsNote& note) {
    const QString path = folder.contentsPage();
    // Written as it is made, a slice at a time: a record of 100,000 articles would otherwise
    // stand in memory as a page of tens of megabytes, twice.
    auto written = writeFileAtomically(
        path,
        [&](int fd) -> Outcome {
            SliceWriter out(fd, 64 * 1024);
            out.add(headBytes(folder.userName(), record.size()));
            for (size_t i : newestFirst(record)) {
                if (out.failed()) break;
                out.add(rowBytes(withTitle(record.entry(i), folder)));
            }
            out.add(kFoot);
            if (Outcome written = out.finish(); !written) return written.error().about(path);
            return Done{};
        },
        IfExists::Replace);
    if (!written) return written.error();
    removeLegacyPage(folder, note);
    return Done{};
}

}  // namespace korvelin
