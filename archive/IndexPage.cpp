// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/IndexPage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "archive/BackupFolder.h"
#include "archive/HtmlAttributes.h"
#include "util/FileLock.h"
#include "util/LineBlocks.h"
#include "util/RegularFile.h"
#include "util/SliceWriter.h"

namespace korvelin {

namespace {

// The locale's long time format without its time-zone field: the desktop's "long time" is
// hours, minutes and seconds (CLDR's long format adds the zone, which a dated heading omits).
QString longTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u't') out += c;
    }
    return out.simplified();
}

// The local link to a page file in html/. A browser decodes character references in the
// attribute and percent escapes in the path, and drops tabs and line breaks, so "&", "%", "#" and
// control characters are escaped, and only there; other names stand as they are.
QString localHrefOf(const QString& fileName) {
    QString href;
    href.reserve(fileName.size() + 8);
    for (QChar c : fileName) {
        if (c == u'&')
            href += QStringLiteral("&amp;");
        else if (c == u'%' || c == u'#' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            href += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            href += c;
    }
    return QStringLiteral("html/") + href;
}

}  // namespace

QString IndexPage::startTimeText(const QDateTime& start, const QLocale& locale) {
    QString text = locale.toString(start.date(), QLocale::ShortFormat);
    if (start.time() != QTime(0, 0))
        text += u' ' + locale.toString(start.time(), longTimeFormat(locale));
    return text;
}

QByteArray IndexPage::head(const QString& userName, const QString& startTime) {
    const QByteArray user = userName.toUtf8();
    return "<html>\r\n"
           "<head>\r\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
           "<title>" +
           user +
           "的博客</title>\r\n"
           "<style type=\"text/css\">\r\n"
           "body{font-size: 12pt;}\r\n"
           "a{color: #000000;text-decoration : none;font-size: 10pt;}\r\n"
           "a:hover {color: red;text-decoration : underline;}\r\n"
           "</style>\r\n"
           "</head>\r\n"
           "<body>\r\n"
           "<h2>" +
           user + "的博客<h4>[备份时间：" + startTime.toUtf8() +
           "]</h4></h2>\r\n"
           "<table>\r\n";
}

QByteArray IndexPage::rows(std::span<const ArticleEntry> sorted) {
    QByteArray out;
    for (const ArticleEntry& article : sorted) {
        // The title is the service's inert <title> text; here markup is live, so "<" cannot
        // open a tag. Character references the service wrote stay, to show as they did there.
        const QByteArray title = article.title.toUtf8().replace('<', "&lt;");
        out += "<tr><td><a href=\"" + article.address.toUtf8() +
               "\" target=_blank>[原网页]</a></td><td><a href=\"" +
               localHrefOf(article.fileName).toUtf8() + "\" target=_blank>" + title +
               "</a></td></tr>\r\n";
    }
    return out;
}

QByteArray IndexPage::foot() {
    return "</table>\r\n</body>\r\n</html>";
}

Outcome IndexPage::forEachRow(const QString& path,
                              const std::function<void(const ReadRow&)>& each) {
    // Each row stands alone: addresses hold no quote, markup or line break, and a title never
    // runs on into the next row (a row cut short, then another).
    static const QRegularExpression row(
        QStringLiteral("<tr><td><a href=\"([^\"<>\r\n]*)\" target=_blank>\\[原网页\\]</a></td>"
                       "<td><a href=\"([^\"<>\r\n]*)\" target=_blank>"
                       "((?:(?!<tr><td><a href=\").)*?)</a></td></tr>"),
        QRegularExpression::DotMatchesEverythingOption);
    // In pieces that end where a row does, as the pattern ends it: a title of an older page may
    // hold a line break, or "</tr>" as sent. A stretch without a row end longer than any row
    // (documents without rows, or damage) is held only by its last bytes, where a row ending
    // it begins.
    return readLineBlocks(
        path,
        [&](QByteArrayView piece, qint64) {
            for (auto it = row.globalMatch(QString::fromUtf8(piece)); it.hasNext();) {
                const auto m = it.next();
                // Rows write "<" of a title as "&lt;"; the page holds it as the service sent it.
                QString title = m.captured(3);
                title.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
                ReadRow read{ArticleEntry::at(m.captured(1)),
                             localLinkTarget(decodeCharacterReferences(m.captured(2)))};
                read.entry.title = title;
                if (read.target) read.entry.fileName = BackupFolder::articleFileOf(*read.target);
                each(read);
            }
            return true;
        },
        "</a></td></tr>", Links::Refuse, qsizetype(1) << 20, {kMaxLineBytes, {}, true});
}

Outcome IndexPage::open(const QString& path, const QString& userName, const QString& startTime) {
    path_ = path;
    head_ = head(userName, startTime);
    // Never through a symbolic link, and a FIFO in its place is an error, not a wait.
    if (auto page = openRegularFile(path, O_WRONLY | O_APPEND);
        !page && page.error().code() != Failure::NotFound)
        return page.error();
    return Done{};
}

Outcome IndexPage::append(size_t count, const std::function<ArticleEntry(size_t)>& articleAt) {
    if (head_.isEmpty()) return Failure{QStringLiteral("%1: not open").arg(path_)};
    bool created = false;
    auto opened = openRegularFile(path_, O_WRONLY | O_APPEND);
    if (!opened && opened.error().code() == Failure::NotFound) {
        opened = openRegularFile(path_, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
        created = opened.ok();
    }
    if (!opened) return opened.error();
    // Other programs that honour locks never write into the middle of this document.
    auto locked = FileLock::lockOpenFile(std::move(opened).value());
    if (!locked) return Failure{QStringLiteral("%1: in use by another program").arg(path_)};
    FileLock& lock = locked.value();
    const int fd = lock.fd();
    const auto before = sizeOf(fd);
    Outcome written = before ? Outcome(Done{}) : Outcome(before.error());
    if (written) {
        // A document of up to a mebibyte (some 4,000 rows) goes in one write; a larger one a
        // mebibyte at a time, so a run of 100,000 articles never holds its rows whole.
        SliceWriter out(fd, 1024 * 1024);
        out.add(head_);
        for (size_t i = 0; i < count && !out.failed(); ++i) {
            const ArticleEntry article = articleAt(i);
            out.add(rows({&article, 1}));
        }
        out.add(foot());
        written = out.finish();
        if (!written) (void)truncateTo(fd, *before);  // never a cut document
    }
    if (Outcome closed = lock.close(); !closed && written) written = closed;
    if (!written) {
        if (created) ::unlink(QFile::encodeName(path_).constData());
        return written.error().about(path_);
    }
    return Done{};
}

}  // namespace korvelin
