// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArticlePage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "archive/ArticleEntry.h"
#include "util/AtomicFile.h"
#include "util/RegularFile.h"

namespace korvelin {

namespace {

constexpr int kStemRoom = kMaxFileNameBytes - 5;  // ".html"

// Cuts text at a character boundary so that its UTF-8 form takes at most `room` bytes.
QString cutToBytes(QString text, qsizetype room) {
    if (text.toUtf8().size() <= room) return text;
    qsizetype bytes = 0;
    qsizetype keep = 0;
    while (keep < text.size()) {
        const qsizetype width = text[keep].isHighSurrogate() && keep + 1 < text.size() ? 2 : 1;
        const qsizetype size = text.mid(keep, width).toUtf8().size();
        if (bytes + size > room) break;
        bytes += size;
        keep += width;
    }
    text.truncate(keep);
    return text;
}

// Whether the file at `path` holds a beginning of `bytes` (empty included) that is no whole page:
// what a cut write of these very bytes leaves. Replacing it loses nothing.
bool holdsCutCopy(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).size() >= bytes.size()) return false;
    const auto held = readRegularFile(path, Links::Refuse, bytes.size());
    return held && !isCompletePage(*held) && bytes.startsWith(*held);
}

// Whether the file at `path` holds exactly `bytes`; false when it cannot be read.
bool holds(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).size() != bytes.size()) return false;
    const auto read = readRegularFile(path, Links::Refuse, bytes.size() + 1);
    return read && *read == bytes;
}

// Enough for a title that every article of a diary carries, run after run.
constexpr int kMaxNames = 100000;

}  // namespace

QString fileNameStem(QStringView numberedTitle) {
    QString stem = numberedTitle.toString();
    for (QChar gone : {u'*', u'/', u'\\', u':', u'?', u'"'}) stem.remove(gone);
    stem.replace(u'<', u'(');
    stem.replace(u'>', u')');
    stem.remove(u'|');
    stem.replace(u'#', QStringLiteral("Sharp"));
    stem.remove(QChar(0));
    return cutToBytes(stem, kStemRoom);
}

QString numberedStem(const QString& stem, int k) {
    if (k <= 1) return stem;
    const QString suffix = QStringLiteral(" (%1)").arg(k);
    return cutToBytes(stem, kStemRoom - suffix.size()) + suffix;
}

QByteArray articlePageBytes(QStringView title, QStringView body) {
    QByteArray page;
    page.reserve(body.size() * 3 + 512);
    page +=
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
        "<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
        "<title>";
    page += title.toUtf8();
    page += "</title>\r\n</head>\r\n<body>\r\n";
    page += body.toUtf8();
    page += "\r\n</body>\r\n</html>";
    return page;
}

bool isCompleteArticlePage(const QString& path) {
    constexpr qsizetype kTail = 4096;  // the foot and whatever an editor added after it
    // Never waits on a FIFO in a page's place: that is no complete page.
    const auto file = openRegularFile(path, O_RDONLY);
    struct stat st {};
    if (!file || ::fstat(file->get(), &st) != 0) return false;
    const qsizetype size = qsizetype(std::min<qint64>(kTail, st.st_size));
    QByteArray tail(size, '\0');
    return ::pread(file->get(), tail.data(), size_t(size), st.st_size - size) == size &&
           isCompletePage(tail);
}

bool isCompletePage(const QByteArray& page) {
    // An editor may add a final line end or spaces: the page is still whole.
    qsizetype end = page.size();
    while (end > 0 && (page[end - 1] == '\n' || page[end - 1] == '\r' || page[end - 1] == ' ' ||
                       page[end - 1] == '\t'))
        --end;
    return QByteArrayView(page).first(end).endsWith("\r\n</body>\r\n</html>");
}

namespace {

constexpr QByteArrayView kBodyStart = "<body>\r\n";
constexpr QByteArrayView kBodyEnd = "\r\n</body>";

// Where the body of a whole page starts and ends.
std::optional<std::pair<qsizetype, qsizetype>> bodySpan(const QByteArray& page) {
    const qsizetype start = page.indexOf(kBodyStart);
    const qsizetype end = page.lastIndexOf(kBodyEnd);
    if (!isCompletePage(page) || start < 0 || end < start + kBodyStart.size()) return std::nullopt;
    return std::pair{start + kBodyStart.size(), end};
}

}  // namespace

std::optional<QString> bodyOfPage(const QByteArray& page) {
    const auto span = bodySpan(page);
    if (!span) return std::nullopt;
    return QString::fromUtf8(QByteArrayView(page).sliced(span->first, span->second - span->first));
}

QByteArray withBody(const QByteArray& page, QStringView body) {
    const auto span = bodySpan(page);
    if (!span) return page;
    return page.first(span->first) + body.toUtf8() + page.sliced(span->second);
}

QString titleOfPage(const QByteArray& page) {
    const qsizetype start = page.indexOf("<title>");
    if (start < 0) return {};
    const qsizetype end = page.indexOf("</title>", start + 7);
    if (end < 0) return {};
    return QString::fromUtf8(page.mid(start + 7, end - start - 7));
}

QString titleOfSavedPage(const QString& path) {
    // The head comes first; a title longer than this is left to the file name.
    const auto head = readRegularFile(path, Links::Refuse, 16 * 1024);
    return head ? titleOfPage(*head) : QString();
}

Expected<SavedPage> writeArticlePage(const QString& content, const QString& title,
                                     const QString& htmlDir, const QString& address,
                                     const NameOwner& ownerOf, const BeforeWrite& beforeWrite) {
    const QString stem = fileNameStem(title);
    const QByteArray page = articlePageBytes(title, content);
    const QString path0 = ArticleEntry::keyOf(address);
    for (int k = 1; k <= kMaxNames; ++k) {
        const QString name = numberedStem(stem, k);
        const QString fileName = name + QStringLiteral(".html");
        // A name the record gives to another article stays that article's, whatever its file
        // holds now.
        if (const std::optional<QString> owner = ownerOf ? ownerOf(fileName) : std::nullopt;
            owner && ArticleEntry::keyOf(*owner) != path0)
            continue;
        const QString path = htmlDir + u'/' + fileName;
        if (beforeWrite)
            if (Outcome told = beforeWrite(fileName, page); !told) return told.error();
        // Mostly the name is free: the page is written at once, whole or not at all.
        auto created = writeNewFile(path, page);
        if (!created) return created.error();
        if (*created) return SavedPage{name, false};
        if (holds(path, page)) return SavedPage{name, true};
        // Any other file there stays: a page saved before, one the user edited, or something
        // else. Only a cut copy of this very page (a crash while it was written) is replaced.
        if (!holdsCutCopy(path, page)) continue;
        // Another writer may take the name between the look and the rename: the rename never
        // replaces what it finds then, unless that is a cut copy of this page too.
        auto written = writeFileAtomically(path, page, IfExists::Keep, [&page](const QString& at) {
            return !holdsCutCopy(at, page);
        });
        if (!written) return written.error();
        if (!written->existed) return SavedPage{name, false};
        if (holds(path, page)) return SavedPage{name, true};
    }
    return Failure{QStringLiteral("%1/%2.html: no free file name").arg(htmlDir, stem)};
}

}  // namespace korvelin
